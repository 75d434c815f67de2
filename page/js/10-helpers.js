// Small helpers shared by every page: building elements from text, sizes and plural endings.

// Makes an element with the given classes; strings among the children become text nodes, so
// text from the program can never turn into markup.
function el(tag, cls, ...children) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : String(child));
  }
  return node;
}

function $(id) {
  return document.getElementById(id);
}

// 1536 → "1.5 KB", 10,700,000 → "10 MB"; bytes print whole.
function size(bytes) {
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let value = Number(bytes);
  if (!Number.isFinite(value) || value < 0) value = 0;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  if (unit === 0) return `${Math.floor(value)} B`;
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${units[unit]}`;
}

// The "(s)" and "(es)" endings: added only when the number is not 1.
function plural(n, word, ending = 's') {
  return n === 1 ? word : word + ending;
}

function count(n, word, ending = 's') {
  return `${n} ${plural(n, word, ending)}`;
}

function listOf(value) {
  return Array.isArray(value) ? value : [];
}

// A button's text lives in its .label span, beside the spinner that busy() shows.
function setLabel(button, text) {
  let label = button.querySelector('.label');
  if (!label) {
    button.textContent = '';
    label = el('span', 'label');
    button.append(label);
  }
  label.textContent = text;
}

function button(label, cls, onClick) {
  const node = el('button', 'btn' + (cls ? ' ' + cls : ''), el('span', 'label', label));
  node.type = 'button';
  if (onClick) node.addEventListener('click', () => onClick(node));
  return node;
}

function checkbox(label, checked, ...extra) {
  const input = el('input');
  input.type = 'checkbox';
  input.checked = !!checked;
  const row = el('label', 'check', input, el('span', null, label, ...extra));
  return { row, input };
}

// Bullet list of texts.
function bullets(items) {
  return el('ul', null, ...items.map((item) => el('li', null, item)));
}

function message(error) {
  return (error && error.message) || String(error);
}
