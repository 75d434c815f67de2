// The Ping test & DNS page and the Repair page. Against the program under Wine (the
// development build aims the ping regions and DNS servers at the loopback stand-in started
// here): the ping table, the DNS benchmark, and switching DNS on an interface key made like a
// real PC's, read back from the registry. Answers the program cannot give on demand (a failed
// first server, refusals) and the console launchers, whose windows wait for a key press, are
// given from the page side. One program start serves both pages.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { runWine, stopAll, waitFor, wineEnv } from './harness.mjs';
import { answer, callsOf, interfaceForSuite, regSet, regValue, release, toasts } from './page-support.mjs';

after(stopAll);

const iface = 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{7e1f0000-0000-4000-8000-0000000e2e01}';

function removeInterface() {
  try {
    execFileSync('wine', ['reg', 'delete', iface, '/f'], { env: wineEnv, stdio: 'ignore', timeout: 30000 });
  } catch {
    // not there
  }
}

describe('the Ping test & DNS and Repair pages', () => {
  let page;
  let peers;
  before(async () => {
    peers = runWine(['T:\\netpeers.exe']);
    await waitFor('the loopback stand-in', () => peers.output().includes('serving'));
    removeInterface();
    regSet(iface, 'DhcpIPAddress', 'REG_SZ', '192.168.1.20');
    regSet(iface, 'NameServer', 'REG_SZ', '192.168.1.1');
  });
  interfaceForSuite({}, (opened) => { page = opened; });
  after(async () => {
    removeInterface();
    await peers?.stop();
  });

  const dnsRow = (name) => page.locator('.dns-row', { has: page.locator('.card-title', { hasText: name }) });

  test('the ping test measures every region and points out the best', async () => {
    await page.click('.nav-item[data-page="nettest"]');
    await page.click('#ping-run');
    assert.equal(await page.locator('#ping-body .loading').textContent(), 'Pinging 8 regions, about 5 seconds…');
    await page.locator('.ping-table').waitFor({ timeout: 60000 });
    assert.deepEqual(await page.locator('.ping-head span').allTextContents(), ['Fortnite region', 'Each try', 'Ping', 'Jitter', 'Loss']);
    const rows = page.locator('.ping-row:not(.ping-head)');
    assert.equal(await rows.count(), 8);
    // Seven regions answer on this machine; the last has nothing listening.
    for (let i = 0; i < 7; i++) {
      const cells = await rows.nth(i).locator('.grade').allTextContents();
      assert.match(cells[0], /^\d+ ms$/);
      assert.match(cells[1], /^\d+(\.\d)? ms$/);
      assert.equal(cells[2], '0%');
    }
    assert.equal(await rows.nth(7).locator('.ping-error').textContent(), 'no response');
    // Each region's eight tries as a line, named in words for screen readers; the region
    // that never answers has a cross for every try and no line.
    const regions = ['NA East', 'NA Central', 'NA West', 'Europe', 'Brazil', 'Asia', 'Oceania'];
    for (let i = 0; i < 7; i++) {
      const chart = rows.nth(i).locator('svg.ping-chart[role="img"]');
      assert.equal((await chart.locator('polyline').getAttribute('points')).split(' ').length, 8);
      assert.equal(await chart.locator('.lost').count(), 0);
      assert.match(await chart.getAttribute('aria-label'), new RegExp(`^${regions[i]}, each try: (\\d+\\.\\d ms, ){7}\\d+\\.\\d ms$`));
    }
    const dead = rows.nth(7).locator('svg.ping-chart');
    assert.equal(await dead.locator('.lost').count(), 8);
    assert.equal(await dead.locator('polyline, circle').count(), 0);
    assert.equal(await dead.getAttribute('aria-label'), `Middle East, each try: ${Array(8).fill('no answer').join(', ')}`);
    assert.equal(await page.locator('.ping-row .tag', { hasText: 'Best for you' }).count(), 1);
    assert.equal(await page.locator('.ping-row.best .ping-error').count(), 0);
    assert.match(await page.locator('#ping-body .footnote').textContent(), /Jitter .* Loss /);
  });

  test('the DNS test lists the servers, and switching writes the interface and can be undone', async () => {
    await page.click('#dns-run');
    assert.equal(await page.locator('#dns-body .loading').textContent(), 'Timing DNS lookups…');
    await page.locator('.dns-table').waitFor({ timeout: 60000 });
    assert.equal(await page.locator('.dns-row').count(), 5);
    // The server that answers every query with another id fails, so it comes last.
    const last = page.locator('.dns-row').nth(4);
    assert.match(await last.locator('.card-title').textContent(), /^AdGuard/);
    assert.equal(await last.locator('.grade').textContent(), 'No reply');
    assert.equal(await last.locator('button').isDisabled(), true);
    const times = (await page.locator('.dns-row .grade').allTextContents()).slice(0, 4).map((t) => Number(t.replace(' ms', '')));
    assert.deepEqual(times, [...times].sort((a, b) => a - b));
    // The same times as bars, fastest first; the server that never replied has none.
    const chart = page.locator('.dns-chart[role="img"]');
    const names = (await page.locator('.dns-row .card-title').allTextContents()).map((t) => t.replace(/Fastest|In use/g, ''));
    assert.deepEqual(await chart.locator('.dns-bar-name').allTextContents(), names);
    assert.deepEqual((await chart.locator('.dns-bar-value').allTextContents()).slice(0, 4), times.map((t) => `${t} ms`));
    assert.equal(await chart.locator('.dns-bar-value').nth(4).textContent(), 'No reply');
    const widths = await chart.locator('.dns-bar').evaluateAll((bars) => bars.map((b) => Number(b.querySelector('rect')?.getAttribute('width') ?? -1)));
    assert.equal(widths[4], -1);
    assert.deepEqual(widths.slice(0, 4), [...widths.slice(0, 4)].sort((a, b) => a - b));
    assert.equal(widths[3], 100);
    assert.match(await chart.getAttribute('aria-label'), /^Median reply time, fastest first: \w+ \d+\.\d ms; .*; AdGuard no reply$/);
    assert.equal(await chart.locator('.dns-bar-row.current').count(), 0);
    assert.equal(await page.locator('.dns-row').first().locator('.tag', { hasText: 'Fastest' }).count(), 1);
    assert.equal(await page.locator('.dns-row .tag', { hasText: 'In use' }).count(), 0);
    assert.equal(await page.locator('.dns-actions button', { hasText: 'Restore my original DNS' }).count(), 0);

    await dnsRow('Cloudflare').locator('button', { hasText: 'Use this' }).click();
    await waitFor('the switch', async () => (await toasts(page)).includes('DNS switched'));
    await waitFor('the new test', async () => (await dnsRow('Cloudflare').locator('.tag', { hasText: 'In use' }).count()) === 1);
    assert.deepEqual(regValue(iface, 'NameServer'), { type: 'REG_SZ', data: '127.0.0.21,127.0.0.121' });
    const used = page.locator('.dns-chart .dns-bar-row.current');
    assert.equal(await used.locator('.dns-bar-name').textContent(), 'Cloudflare · in use');
    assert.match(await page.locator('.dns-chart').getAttribute('aria-label'), /Cloudflare \d+\.\d ms, in use/);
    const inUse = dnsRow('Cloudflare').locator('button');
    assert.equal(await inUse.textContent(), 'In use');
    assert.equal(await inUse.isDisabled(), true);

    await page.locator('.dns-actions button', { hasText: "Use my router's DNS" }).click();
    await waitFor('the router toast', async () => (await toasts(page)).includes("Using your router's DNS"));
    await waitFor('the registry', () => regValue(iface, 'NameServer')?.data === '');

    const restore = page.locator('.dns-actions button', { hasText: 'Restore my original DNS' });
    await restore.waitFor();
    await restore.click();
    await waitFor('the restore toast', async () => (await toasts(page)).includes('Original DNS restored'));
    assert.deepEqual(regValue(iface, 'NameServer'), { type: 'REG_SZ', data: '192.168.1.1' });
    await waitFor('the restore button to go', async () => (await restore.count()) === 0);
  });

  test('a try without an answer breaks the line with a cross, and a region never tried has no chart', async () => {
    const region = (id, name, samples, extra = {}) => ({ id, name, place: 'Here', avg: 12, min: 10, jitter: 2, loss: 37, samples, ...extra });
    await answer(page, 'pingTest', { result: [
      region('eu', 'Europe', [10, null, 12, 14, null, null, 11, 13]),
      region('me', 'Middle East', null, { avg: 0, min: 0, jitter: 0, loss: 100, error: "couldn't look up the server" }),
    ] });
    await page.click('#ping-run');
    await waitFor('the canned rows', async () => (await page.locator('.ping-row:not(.ping-head)').count()) === 2);
    const chart = page.locator('.ping-row', { hasText: 'Europe' }).locator('svg.ping-chart');
    // 10 stands alone between lost tries: a dot; 12, 14 and 11, 13 are lines.
    assert.equal(await chart.locator('.lost').count(), 3);
    assert.equal(await chart.locator('circle').count(), 1);
    assert.equal(await chart.locator('polyline').count(), 2);
    assert.equal(await chart.getAttribute('aria-label'),
      'Europe, each try: 10.0 ms, no answer, 12.0 ms, 14.0 ms, no answer, no answer, 11.0 ms, 13.0 ms');
    assert.equal(await page.locator('.ping-row', { hasText: 'Middle East' }).locator('svg').count(), 0);
    await answer(page, 'pingTest', null);
  });

  test('no row is tagged Fastest when the first server failed', async () => {
    const row = (id, name, ms, failed, current = false) => ({ id, name, desc: `${name} servers`, primary: '127.0.0.9', ms, failed, current });
    await answer(page, 'dnsBench', { result: [row('google', 'Google', 0, true), row('quad9', 'Quad9', 0, true, true)] });
    await answer(page, 'dnsHasBackup', { result: false });
    await page.click('#dns-run');
    // The rows come from this test's answer once the current server is tagged as in use.
    await waitFor('the canned rows', async () => (await page.locator('.dns-row').count()) === 2 &&
      (await page.locator('.dns-row .tag', { hasText: 'In use' }).count()) === 1);
    assert.equal(await page.locator('.dns-row .tag', { hasText: 'Fastest' }).count(), 0);
    assert.deepEqual(await page.locator('.dns-row .grade').allTextContents(), ['No reply', 'No reply']);
    assert.equal(await page.locator('.dns-row .tag', { hasText: 'In use' }).count(), 1);
    await answer(page, 'dnsBench', null);
    await answer(page, 'dnsHasBackup', null);
  });

  test('a test still timing after a switch does not replace the answer of a newer one', async () => {
    const row = (name, current) => ({ id: name.toLowerCase(), name, desc: `${name} servers`, primary: '127.0.0.9', ms: 4, failed: false, current });
    await answer(page, 'setDNS', { result: null });
    await answer(page, 'dnsHasBackup', { result: false });
    await answer(page, 'dnsBench', { hold: true });
    await page.locator('.dns-actions button', { hasText: "Use my router's DNS" }).click();
    await waitFor('the test after the switch', () => page.evaluate(() => typeof window.__held.dnsBench === 'function'));
    await answer(page, 'dnsBench', { result: [row('Google', true)] });
    await page.click('#dns-run');
    await waitFor('the newer rows', async () => (await page.locator('.dns-row').count()) === 1);
    await release(page, 'dnsBench', { result: [row('Quad9', false), row('Cloudflare', false)] });
    await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
    assert.deepEqual(await page.locator('.dns-row .card-title').allTextContents(), ['GoogleFastestIn use']);
    for (const action of ['setDNS', 'dnsHasBackup', 'dnsBench']) await answer(page, action, null);
  });

  test('a refused switch is a bad toast and the button can be used again', async () => {
    const rows = [{ id: 'google', name: 'Google', desc: 'Reliable everywhere', primary: '127.0.0.22', ms: 3, failed: false, current: false }];
    await answer(page, 'dnsBench', { result: rows });
    await answer(page, 'dnsHasBackup', { result: false });
    await answer(page, 'setDNS', { error: 'Access is denied.' });
    await page.click('#dns-run');
    await waitFor('the canned row', async () => (await page.locator('.dns-row').count()) === 1);
    const use = dnsRow('Google').locator('button');
    const tests = (await callsOf(page, 'dnsBench')).length;
    await use.click();
    await waitFor('the refusal', async () => (await page.locator('.toast.bad', { hasText: 'Access is denied.' }).count()) === 1);
    await waitFor('the button to come back', () => use.isEnabled());
    assert.equal((await callsOf(page, 'dnsBench')).length, tests);  // no new test after a failure
    for (const action of ['dnsBench', 'dnsHasBackup', 'setDNS']) await answer(page, action, null);
  });

  // The Repair page: the console launchers' windows wait for a key press, so their actions
  // are answered from the page side; flushing the cache is the program's own.
  const panelButton = (action) => page.locator(`button[data-repair="${action}"]`);
  const dialogText = async () => ({
    title: await page.locator('.dialog .dialog-title').textContent(),
    body: await page.locator('.dialog .dialog-body > p').allTextContents(),
    buttons: await page.locator('.dialog .dialog-buttons button').allTextContents(),
  });
  const press = (label) => page.locator('.dialog-buttons button', { hasText: label }).click();

  test('the Repair page has six panels, each with its button', async () => {
    for (const action of ['repair', 'resetNetwork', 'optimizeDrives', 'systemRestore']) await answer(page, action, { result: null });
    await answer(page, 'restorePoint', { error: 'System Protection is turned off for drive C:' });
    await page.click('.nav-item[data-page="repair"]');
    assert.deepEqual(await page.locator('.repair-panel h2').allTextContents(), [
      'Repair Windows system files', 'Flush DNS cache', 'Create a restore point',
      'Roll back with System Restore', 'Optimize drives', 'Reset network']);
    assert.deepEqual(await page.locator('.repair-panel button').allTextContents(), [
      'Start repair', 'Flush DNS', 'Create restore point', 'Open System Restore', 'Optimize drives', 'Reset network']);
  });

  test('repair asks first, and starts only when confirmed', async () => {
    await panelButton('repair').click();
    const shown = await dialogText();
    assert.equal(shown.title, 'Start repair?');
    assert.match(shown.body.join(' '), /DISM.*SFC.*10 to 30 minutes/);
    assert.deepEqual(shown.buttons, ['Cancel', 'Start repair']);
    await press('Cancel');
    assert.equal((await callsOf(page, 'repair')).length, 0);
    await panelButton('repair').click();
    await press('Start repair');
    await waitFor('the toast', async () => (await toasts(page)).includes('Repair started in a new window'));
    assert.equal((await callsOf(page, 'repair')).length, 1);
  });

  test('the network reset asks first with its warning', async () => {
    await panelButton('resetNetwork').click();
    assert.deepEqual(await dialogText(), {
      title: 'Reset network?',
      body: ["Resets Winsock and TCP/IP to Windows defaults. VPN apps may need reinstalling afterwards, and you'll need to restart your PC."],
      buttons: ['Cancel', 'Reset network'],
    });
    await press('Cancel');
    assert.equal((await callsOf(page, 'resetNetwork')).length, 0);
    await panelButton('resetNetwork').click();
    await press('Reset network');
    await waitFor('the toast', async () => (await toasts(page)).includes('Network reset started. Restart your PC when it finishes'));
  });

  test('the other panels call their actions and say what happened', async () => {
    // The program itself flushes the cache (ipconfig's stand-in).
    await panelButton('flushDNS').click();
    await waitFor('the flush', async () => (await toasts(page)).includes('DNS cache flushed'));
    await panelButton('optimizeDrives').click();
    await waitFor('the optimisation', async () => (await toasts(page)).includes('Drive optimization started in a new window'));
    await panelButton('systemRestore').click();
    await waitFor('the wizard call', async () => (await callsOf(page, 'systemRestore')).length === 1);
    await panelButton('restorePoint').click();
    await waitFor('the failure', async () => (await page.locator('.toast.bad', {
      hasText: "Couldn't create a restore point: System Protection is turned off for drive C:" }).count()) === 1);
    await waitFor('the button to come back', () => panelButton('restorePoint').isEnabled());
  });
});
