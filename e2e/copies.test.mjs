// Several copies of the program on one PC: a deployment tool's command line and the page make
// changes one at a time, each reads what the other saved before it saves, and a page left open
// never keeps a deployment out between its changes. It runs in a copy of the prefix as made.
import './copied-prefix.mjs';
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { closeBrowsers, dataFolder, prefix, runWine, startProgram, stopAll, waitFor } from './harness.mjs';
import { openInterface } from './page-support.mjs';

// Wine hands the Linux parent only the low byte of a Windows exit code (3010 arrives as 194);
// the codes themselves are checked whole in the unit tests.
const windowsCode = (code) => code & 0xff;

after(stopAll);

const folder = path.join(prefix, 'drive_c', 'copies-tests');
const backupFile = path.join(dataFolder, 'backup.json');
const records = () => Object.keys(JSON.parse(fs.readFileSync(backupFile, 'utf8')));
// Registry tweaks that act under Wine.
const ids = ['menudelay', 'fileext', 'stickykeys', 'bing', 'adid', 'lockscreen', 'darkmode', 'endtask',
  'thispc', 'hiddenfiles', 'taskview', 'seconds'];
// Every stand-in tool the command line starts takes this long, so its run (the restore point
// first) is long enough for the other copy to start and act meanwhile.
const slowTools = { TESSARUNE_STANDIN_DELAY_MS: '8000' };

function setupFile(list) {
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'lab.tessarune'), JSON.stringify({ app: 'Tessarune', tweaks: list }));
  return 'C:\\copies-tests\\lab.tessarune';
}

// Whether a stand-in tool of the slow command line runs now: a process of a tool's name that
// was started with slowTools (Wine shows its processes by their Windows paths).
function standinRunning() {
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!/(powercfg|bcdedit|powershell|schtasks)\.exe/i.test(args)) continue;
      const env = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (env.includes(`TESSARUNE_STANDIN_DELAY_MS=${slowTools.TESSARUNE_STANDIN_DELAY_MS}`) &&
        env.includes(`WINEPREFIX=${prefix}`)) return true;
    } catch {
      // the process ended meanwhile
    }
  }
  return false;
}

function cli(args, env = {}) {
  const proc = runWine(['T:\\Tessarune.exe', ...args], env);
  return { proc, done: proc.exited.then(({ code }) => ({ code, out: proc.output() })) };
}

describe('two copies on one PC', () => {
  test('the command line applying a setup while the page starts, then the page changing a tweak, keep every record', async () => {
    const run = cli(['--apply-setup', setupFile(ids), '--restore-point', '--wait', '60'], slowTools);
    // The page starts (and reads the records) while the command line makes its restore point.
    const program = await startProgram();
    try {
      const { code, out } = await run.done;
      assert.equal(code, windowsCode(3010), out);
      assert.deepEqual(records().sort(), [...ids].sort());
      const page = await openInterface(program.url);
      const view = await page.evaluate(() => call('setTweak', 'leftstart', true));
      assert.equal(view.on, true);
      assert.deepEqual(records().sort(), [...ids, 'leftstart'].sort(), 'no record of the command line was dropped');
      // Nothing of the page's start stood in the way: a page left open lets a deployment in.
      const reverted = await cli(['--revert-all']).done;
      assert.equal(reverted.code, windowsCode(3010), reverted.out);
      assert.deepEqual(records(), []);
    } finally {
      await closeBrowsers();
      await program.stop();
    }
  });

  test('a change asked while another copy makes its changes waits for it, says so, and then runs', async () => {
    const program = await startProgram();
    try {
      const page = await openInterface(program.url);
      await page.evaluate(() => {
        window.heardWaiting = [];
        const told = window.__waiting;
        window.__waiting = (id, who) => { window.heardWaiting.push(who || 'this'); told(id, who); };
      });
      const run = cli(['--apply-setup', setupFile(['fileext']), '--restore-point', '--wait', '60'], slowTools);
      // The command line runs its tools only once it holds the lock; from then on a second one
      // does not wait unless told to: it answers the retry code at once.
      await waitFor('the command line to run its tools', () => {
        if (!run.proc.running) throw new Error(`the first command line ended first:\n${run.proc.output()}`);
        return standinRunning();
      }, 120000);
      const refused = await cli(['--revert-all', '--wait', '0']).done;
      assert.equal(refused.code, windowsCode(1618), refused.out);
      assert.match(refused.out, /Another copy of Tessarune is making changes\. Nothing was changed\./);
      // The status never waits: it answers in its one JSON form while the other copy works.
      const status = await cli(['--status', '-']).done;
      assert.equal(status.code, 0, status.out);
      assert.deepEqual(Object.keys(JSON.parse(status.out)).slice(0, 4), ['format', 'version', 'computer', 'time']);
      const asked = page.evaluate(() => call('setTweak', 'darkmode', true).then((v) => ({ on: v.on, at: Date.now() })));
      await waitFor('the page to say it waits', () => page.getByText('Waiting for another copy of Tessarune to finish').first().isVisible());
      const { code, out } = await run.done;
      const ended = Date.now();
      assert.equal(code, windowsCode(3010), out);
      const answer = await asked;
      assert.equal(answer.on, true);
      assert.ok(answer.at >= ended - 1000, 'the page change ran once the command line had ended');
      assert.deepEqual(await page.evaluate(() => window.heardWaiting), ['copy']);
      assert.deepEqual(records().sort(), ['darkmode', 'fileext']);
      const waited = await cli(['--revert-all', '--wait', '60']).done;
      assert.equal(waited.code, windowsCode(3010), waited.out);
    } finally {
      await closeBrowsers();
      await program.stop();
    }
  });
});
