// The Game boost page's "What a boost stops" against the program under Wine, with the stand-in
// services registered under the names of Windows services: the list shows which run, and
// "Stop these now" stops them for real (read back with sc).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { stopAll, waitFor } from './harness.mjs';
import { interfaceForSuite, serviceRunning, serviceState } from './page-support.mjs';

after(stopAll);

const row = (page, label) => page.locator('#boost-services li', { hasText: label });

describe('what a boost stops', () => {
  let page;
  before(() => serviceRunning('DiagTrack'));
  interfaceForSuite({}, (opened) => { page = opened; });
  // Every stand-in that starts again (Downloaded Maps Manager is made to refuse) runs again for
  // the suites after this one.
  after(async () => {
    for (const name of ['DiagTrack', 'SysMain', 'MessagingService', 'MessagingService_1a2b3']) await serviceRunning(name);
  });

  test('lists the services a boost stops with whether each runs, under the page heading', async () => {
    await page.click('.nav-item[data-page="games"]');
    await row(page, 'Telemetry').waitFor();
    assert.equal(await page.locator('#boost-stops-title').textContent(), 'What a boost stops');
    assert.equal(await row(page, 'Telemetry').locator('.app-status').textContent(), 'Running');
    assert.match(await row(page, 'Telemetry').textContent(), /Sends usage data to Microsoft.*DiagTrack/);
    // Fax is in the table but not installed in the prefix.
    assert.equal(await row(page, 'Fax').count(), 0);
  });

  test('Stop these now asks first; cancelling stops nothing', async () => {
    await page.click('#stop-services');
    const box = page.locator('.dialog');
    assert.match(await box.locator('.dialog-title').textContent(), /^Stop \d+ services? now\?$/);
    assert.ok((await box.locator('li').allTextContents()).includes('Telemetry'));
    await box.getByRole('button', { name: 'Cancel' }).click();
    await box.waitFor({ state: 'detached' });
    assert.equal(serviceState('DiagTrack'), 'RUNNING');
  });

  test('Stop these now stops the running services and shows each in the results list', async () => {
    await page.click('#stop-services');
    await page.locator('.dialog').getByRole('button', { name: 'Stop them' }).click();
    const done = page.locator('.dialog', { hasText: 'Services stopped' });
    await done.waitFor({ timeout: 120000 });
    assert.ok((await done.locator('.results li.ok').allTextContents()).includes('✓Telemetry'));
    assert.match(await done.locator('p').first().textContent(), /^Stopped \d+ services? and closed \d+ background process(es)?\.$/);
    assert.equal(serviceState('DiagTrack'), 'STOPPED');
    assert.equal(await row(page, 'Telemetry').locator('.app-status').textContent(), 'Not running');
    await done.getByRole('button', { name: 'Done' }).click();
  });
});
