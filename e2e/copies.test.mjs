// Several copies of the program on one PC: a deployment tool's command line and the page make
// changes one at a time, each reads what the other saved before it saves, and a page left open
// never keeps a deployment out between its changes. It runs in a copy of the prefix as made.
import './copied-prefix.mjs';
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { closeBrowsers, dataFolder, prefix, runWine, startProgram, stopAll } from './harness.mjs';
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
});
