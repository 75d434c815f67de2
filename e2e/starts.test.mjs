// The program started again and again under Wine: each start publishes its address, serves its
// page to Chromium and answers every call, also when the page is loaded again and again and
// calls arrive together. A start whose page or answers never come shows each thread's stack.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { closeBrowsers, openPage, reportStuck, startProgram, stopAll, waitFor } from './harness.mjs';

after(stopAll);

// One request of the page's own kind, answered within 15 s or failed.
function request(url, { method = 'GET', body } = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const headers = body ? { 'Content-Type': 'application/json', Origin: u.origin, 'Content-Length': Buffer.byteLength(body) } : {};
    const req = http.request({ host: u.hostname, port: u.port, path: u.pathname + u.search, method, headers, agent: false }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.setTimeout(15000, () => req.destroy(new Error(`${method} ${u.pathname.replace(/^\/[0-9a-f]+/, '')} was not answered`)));
    req.on('error', reject);
    req.end(body);
  });
}

// A load of the page as the shim makes it: the document, then its event stream, then calls.
async function load(url) {
  const page = await request(url);
  assert.equal(page.status, 200);
  const id = page.text.match(/const load = "([0-9a-f]+)"/)[1];
  let events = '';
  const stream = http.get(`${url}events?load=${id}`, { agent: false }, (res) => res.on('data', (d) => { events += d; }));
  stream.on('error', () => {});
  await waitFor('the event stream', () => events.includes(': connected'), 15000);
  return {
    events: () => events,
    call: (n, action) => request(`${url}call?load=${id}`, { method: 'POST', body: JSON.stringify({ name: 'invoke', args: [n, action, '[]'] }) }),
    close: () => stream.destroy(),
  };
}

// Quick reads, each asked three times in a burst: the answers come from tasks that start and
// end together, as they do when the page first loads.
const actions = ['elevation', 'presets', 'activity', 'timer', 'games', 'startup', 'usage', 'dnsHasBackup'].flatMap((a) => [a, a, a]);

describe('starting the program again and again', () => {
  test('every start serves its page and answers every call, also in bursts', async () => {
    for (let start = 0; start < 8; start++) {
      const program = await startProgram();
      try {
        const { page } = await openPage(program.url);
        assert.deepEqual(await page.evaluate(() => call('elevation')), { admin: true });
        await closeBrowsers();
        for (let round = 0; round < 6; round++) {
          const bridge = await load(program.url);
          const ids = actions.map((_, i) => start * 10000 + round * 100 + i);
          const answers = await Promise.all(actions.map((a, i) => bridge.call(ids[i], a)));
          assert.deepEqual(answers.map((a) => a.status), actions.map(() => 200));
          const unanswered = () => ids.filter((n) => !bridge.events().includes(`__resolve(${n},`));
          await waitFor(`every answer of burst ${round + 1}`, () => unanswered().length === 0, 30000);
          bridge.close();
        }
      } catch (err) {
        reportStuck(`start ${start + 1}: ${err.message}`);
        throw err;
      } finally {
        await closeBrowsers();
        await program.stop();
      }
    }
  });
});
