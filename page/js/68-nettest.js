// The Ping test & DNS page: the ping test to eight game regions, and the DNS benchmark with
// switching between DNS servers.

// dnsRun counts benchmark runs: a run started after a switch may still be timing when the
// user starts another, and only the newest run's answer is drawn.
const netPage = { dnsRows: [], dnsBackup: false, dnsRun: 0 };

// good, fair or bad for a number against its two limits.
function grade(value, good, fair) {
  return value <= good ? 'good' : value <= fair ? 'fair' : 'bad';
}

function graded(text, cls) {
  return el('span', 'grade ' + cls, text);
}

async function runPingTest() {
  const body = $('ping-body');
  body.replaceChildren(loadingLine('Pinging 8 regions, about 5 seconds…'));
  let rows;
  try {
    rows = listOf(await call('pingTest'));
  } catch (err) {
    body.replaceChildren(el('p', 'failed', message(err)));
    return;
  }
  drawPing(rows);
}

function drawPing(rows) {
  let best = null;
  for (const r of rows) {
    if (!r.error && (!best || r.avg < best.avg)) best = r;
  }
  const head = el('div', 'ping-row ping-head', el('span', null, 'Fortnite region'),
    el('span', null, 'Each try'), el('span', null, 'Ping'), el('span', null, 'Jitter'), el('span', null, 'Loss'));
  const lines = rows.map((r) => {
    const region = el('div', 'ping-region',
      el('div', 'card-title', r.name, r === best ? el('span', 'tag accent', 'Best for you') : null),
      el('div', 'muted', r.place));
    const row = el('div', 'ping-row' + (r === best ? ' best' : ''), region);
    const samples = Array.isArray(r.samples) ? r.samples : null;
    row.append(samples ? pingChart(r.name, samples) : el('span'));
    if (r.error) {
      row.append(el('span', 'ping-error failed-text', r.error));
    } else {
      row.append(
        graded(`${Math.round(r.avg)} ms`, grade(r.avg, 40, 80)),
        graded(`${r.jitter} ms`, grade(r.jitter, 3, 8)),
        graded(`${r.loss}%`, r.loss === 0 ? 'good' : r.loss <= 5 ? 'fair' : 'bad'));
    }
    return row;
  });
  $('ping-body').replaceChildren(
    el('div', 'ping-table', head, ...lines),
    el('p', 'footnote', 'Jitter is how much your ping jumps around from one try to the next; a few milliseconds is smooth. Loss is the share of tries that got no answer at all; anything above 0% can show up as lag and rubber-banding in games.'));
}

async function runDnsTest() {
  const body = $('dns-body');
  const run = ++netPage.dnsRun;
  body.replaceChildren(loadingLine('Timing DNS lookups…'));
  try {
    const [rows, backup] = await Promise.all([call('dnsBench'), call('dnsHasBackup')]);
    if (run !== netPage.dnsRun) return;
    netPage.dnsRows = listOf(rows);
    netPage.dnsBackup = !!backup;
  } catch (err) {
    if (run === netPage.dnsRun) body.replaceChildren(el('p', 'failed', message(err)));
    return;
  }
  drawDns();
}

const dnsSwitchToasts = { auto: "Using your router's DNS", original: 'Original DNS restored' };

async function switchDns(choice) {
  await call('setDNS', choice);
  toast(dnsSwitchToasts[choice] || 'DNS switched');
  await runDnsTest();
}

function dnsButton(label, choice, cls) {
  const node = button(label, cls);
  bindAction(node, `setDNS:${choice}`, () => switchDns(choice));
  return node;
}

function drawDns() {
  const lines = netPage.dnsRows.map((r, i) => {
    const use = r.current ? button('In use', 'small') : dnsButton('Use this', r.id, 'small');
    if (r.current || r.failed) use.disabled = true;
    const time = r.failed ? graded('No reply', 'bad') : graded(`${Math.round(r.ms)} ms`, grade(r.ms, 20, 50));
    return el('div', 'dns-row' + (r.current ? ' current' : ''),
      el('div', 'dns-name',
        el('div', 'card-title', r.name,
          i === 0 && !r.failed ? el('span', 'tag accent', 'Fastest') : null,
          r.current ? el('span', 'tag', 'In use') : null),
        el('div', 'muted', `${r.desc} · ${r.primary}`)),
      time, use);
  });
  const below = el('div', 'dns-actions', dnsButton("Use my router's DNS", 'auto'),
    netPage.dnsBackup ? dnsButton('Restore my original DNS', 'original') : null);
  $('dns-body').replaceChildren(dnsChart(netPage.dnsRows), el('div', 'dns-table', ...lines), below);
}

function initNetTest() {
  bindAction($('ping-run'), 'pingTest', runPingTest);
  bindAction($('dns-run'), 'dnsBench', runDnsTest);
}
