// The pictures on the Ping test & DNS page, drawn as SVG: a line of every ping try per region
// and bars of the DNS servers' reply times. Each picture is one image to a screen reader, named
// with the same numbers in words.

const svgNS = 'http://www.w3.org/2000/svg';

function svg(tag, attrs = {}, ...children) {
  const node = document.createElementNS(svgNS, tag);
  for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, String(value));
  node.append(...children);
  return node;
}

function asImage(node, text) {
  node.setAttribute('role', 'img');
  node.setAttribute('aria-label', text);
  return node;
}

function msText(value) {
  return `${Number(value).toFixed(1)} ms`;
}

// One region's tries left to right, 0 ms at the bottom; a try that got no answer is a cross at
// the top, and the line breaks there.
function pingChart(region, samples) {
  const width = 120;
  const height = 32;
  const pad = 4;
  const top = Math.max(1, ...samples.filter((t) => t !== null));
  const x = (i) => pad + (samples.length > 1 ? (i * (width - 2 * pad)) / (samples.length - 1) : (width - 2 * pad) / 2);
  const y = (t) => height - pad - (t / top) * (height - 2 * pad);
  const chart = svg('svg', { class: 'ping-chart', viewBox: `0 0 ${width} ${height}`, width, height });
  let line = [];
  const lines = [];
  samples.forEach((t, i) => {
    if (t === null) {
      if (line.length) lines.push(line);
      line = [];
      const cx = x(i);
      chart.append(svg('path', { class: 'lost', d: `M${cx - 3} ${pad - 1}l6 6m0 -6l-6 6` }));
      return;
    }
    line.push(`${x(i).toFixed(1)},${y(t).toFixed(1)}`);
  });
  if (line.length) lines.push(line);
  for (const points of lines) {
    chart.append(points.length > 1
      ? svg('polyline', { class: 'line', points: points.join(' ') })
      : svg('circle', { class: 'dot', cx: points[0].split(',')[0], cy: points[0].split(',')[1], r: 2 }));
  }
  const said = samples.map((t) => (t === null ? 'no answer' : msText(t))).join(', ');
  return asImage(chart, `${region}, each try: ${said}`);
}

// The servers' median reply times as bars, in the order given (fastest first); the server in
// use is marked, and one that never replied has no bar.
function dnsChart(rows) {
  const slowest = Math.max(1, ...rows.filter((r) => !r.failed).map((r) => r.ms));
  const lines = rows.map((r) => {
    const bar = svg('svg', { class: 'dns-bar', viewBox: '0 0 100 10', preserveAspectRatio: 'none', 'aria-hidden': 'true' });
    if (!r.failed) bar.append(svg('rect', { x: 0, y: 0, height: 10, rx: 2, width: Math.max(1.5, (r.ms / slowest) * 100) }));
    return el('div', 'dns-bar-row' + (r.current ? ' current' : ''),
      el('span', 'dns-bar-name', r.name, r.current ? el('span', 'dns-bar-mark', ' · in use') : null),
      bar,
      el('span', 'dns-bar-value', r.failed ? 'No reply' : `${Math.round(r.ms)} ms`));
  });
  const said = rows.map((r) => `${r.name} ${r.failed ? 'no reply' : msText(r.ms)}${r.current ? ', in use' : ''}`).join('; ');
  return asImage(el('div', 'dns-chart', el('p', 'dns-chart-caption', 'Median reply time, fastest first'), ...lines),
    `Median reply time, fastest first: ${said}`);
}
