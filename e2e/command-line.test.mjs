// The program without its window, as deployment tools run it: a setup applied, the status
// written, everything reverted, each with the exit code the tool reads; and the same tweaks
// applied from the page leave the registry exactly as the command line did. It runs in a copy of
// the prefix as made, as a PC nothing has touched yet.
import './copied-prefix.mjs';
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { closeBrowsers, dataFolder, prefix, runWine, startProgram, stopAll, wineEnv } from './harness.mjs';
import { openInterface } from './page-support.mjs';

// Wine hands the Linux parent only the low byte of a Windows exit code (3010 arrives as 194);
// the codes themselves are checked whole in the unit tests.
const windowsCode = (code) => code & 0xff;
import { differences, registrySnapshot } from './snapshot.mjs';

after(stopAll);

// The hives the tweaks below write; Wine's display and device set-up keeps rewriting SYSTEM.
const hives = ['HKLM\\SOFTWARE', 'HKCU'];
const folder = path.join(prefix, 'drive_c', 'cli-tests');
const backupFile = path.join(dataFolder, 'backup.json');
const logFile = path.join(dataFolder, 'activity.log');
// Registry tweaks that act under Wine; the file lists one twice.
const ids = ['menudelay', 'fileext', 'stickykeys', 'bing', 'adid', 'lockscreen'];
const setupText = JSON.stringify({ app: 'Tessarune', version: '3.9.3', saved: '2026-12-16T10:00:00+01:00', tweaks: [...ids, 'fileext'] });

const registry = () => registrySnapshot(hives, { prefix, env: wineEnv });
// Keys that applying made stay when their values are put back (values go back, keys stay).
const changes = (before, after) => differences(before, after).filter((d) => !(d.id.startsWith('key:') && d.before === undefined));
const read = (file) => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null);

async function cliWith(env, ...args) {
  const proc = runWine(['T:\\Tessarune.exe', ...args], env);
  const { code } = await proc.exited;
  return { code, out: proc.output() };
}

async function cli(...args) {
  const proc = runWine(['T:\\Tessarune.exe', ...args]);
  const { code } = await proc.exited;
  return { code, out: proc.output() };
}

function writeSetup(name, text) {
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, name), text);
  return `C:\\cli-tests\\${name}`;
}

describe('the command line', () => {
  test('refused arguments and setup files change nothing and answer 2', async () => {
    // Wine registers the host's fonts in a new prefix when the first program that draws starts.
    assert.equal((await cli('--frobnicate')).code, 2);
    const before = await registry();
    const log = read(logFile);
    const cases = [
      [['--frobnicate'], /usage: Tessarune\.exe \[--apply-setup <file>/],
      [['--revert-all', '--status', '-'], /usage: /],
      [['--apply-setup'], /usage: /],
      [['--apply-setup', writeSetup('other.tessarune', '{"app":"tessarune","tweaks":["fileext"]}')], /that isn't a Tessarune setup file\. Nothing was changed\./],
      [['--apply-setup', writeSetup('broken.tessarune', '{"app":"Tessarune",')], /that isn't a Tessarune setup file/],
      [['--apply-setup', 'C:\\cli-tests\\missing.tessarune'], /Couldn't load the setup missing\.tessarune: /],
    ];
    for (const [args, said] of cases) {
      const { code, out } = await cli(...args);
      assert.equal(code, 2, `${args.join(' ')}: ${out}`);
      assert.match(out, said, args.join(' '));
    }
    assert.deepEqual(changes(before, await registry()), []);
    assert.equal(read(backupFile), null);
    // Arguments refused before anything ran leave no line; a refused file is named in the log.
    assert.doesNotMatch(read(logFile)?.slice(log?.length ?? 0) ?? '', /frobnicate/);
  });

  test('a setup applied, the status written and everything reverted, as from the page', async () => {
    // A PC whose own values read as tweaks that are on would have those reset by any revert;
    // one revert first makes the values this test starts from the PC's own.
    await cli('--revert-all');
    const original = await registry();
    const setup = writeSetup('lab.tessarune', setupText);
    // A detection rule asks first: not everything is on yet, and asking changes and logs nothing.
    const logBefore = read(logFile);
    const unapplied = await cli('--check', setup);
    assert.equal(unapplied.code, 1, unapplied.out);
    assert.match(unapplied.out, /Not on: .*Show file extensions/);
    assert.equal(read(logFile), logBefore);

    // Done, and Windows must restart for some changes to act.
    const applied = await cli('--apply-setup', setup);
    assert.equal(applied.code, windowsCode(3010), applied.out);
    assert.match(applied.out, /turned on: Show file extensions/);
    assert.match(applied.out, /Setup lab\.tessarune applied: 6 of 6 tweaks turned on/);
    const backups = JSON.parse(read(backupFile));
    for (const id of ids) assert.ok(backups[id], `${id} has its backup`);
    const log = read(logFile);
    assert.match(log, /"action":"Applied tweaks","detail":"6 tweaks turned on"/);
    assert.match(log, /"action":"Command line","detail":"Setup lab\.tessarune applied: 6 of 6 tweaks turned on"/);
    const byCommandLine = await registry();
    assert.ok(changes(original, byCommandLine).length >= ids.length, 'the tweaks changed the registry');

    // Applying the same file again finds everything on and changes nothing.
    const again = await cli('--apply-setup', setup);
    assert.equal(again.code, 0, again.out);
    assert.match(again.out, /already on: Show file extensions/);
    assert.deepEqual(changes(byCommandLine, await registry()), []);
    const checked = await cli('--check', setup);
    assert.equal(checked.code, 0, checked.out);

    // The status and the check leave no line in the log.
    const logged = read(logFile);
    const status = await cli('--status', 'C:\\cli-tests\\status.json');
    assert.equal(status.code, 0, status.out);
    const written = JSON.parse(read(path.join(folder, 'status.json')));
    assert.deepEqual(Object.keys(written), ['format', 'version', 'computer', 'time', 'tweaks', 'revertPreview']);
    assert.equal(written.format, 1);
    assert.match(written.time, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d([+-]\d\d:\d\d|Z)$/);
    for (const id of ids) {
      const row = written.tweaks.find((t) => t.id === id);
      assert.equal(row.on && row.backed, true, `${id} reads on with its backup`);
    }
    assert.equal(written.revertPreview.tweaks, ids.length);
    const shown = await cli('--status', '-');
    assert.equal(shown.code, 0);
    assert.deepEqual(JSON.parse(shown.out).revertPreview, written.revertPreview);
    assert.equal(read(logFile), logged);

    const reverted = await cli('--revert-all');
    assert.equal(reverted.code, windowsCode(3010), reverted.out);
    assert.match(reverted.out, /restored: Show file extensions/);
    assert.deepEqual(changes(original, await registry()), []);

    // The page applies the same tweaks to the same registry; a windowless copy started while it
    // is open (and making no change) reverts them, and the page sees that.
    const program = await startProgram();
    try {
      const page = await openInterface(program.url);
      const rows = await page.evaluate((list) => call('applyMany', list), ids);
      assert.deepEqual(rows.filter((r) => !r.ok), []);
      const byPage = await registry();
      assert.deepEqual(changes(byCommandLine, byPage), []);
      assert.deepEqual(changes(byPage, byCommandLine), []);

      const beside = await cli('--revert-all');
      assert.equal(beside.code, windowsCode(3010), beside.out);
      assert.deepEqual(changes(original, await registry()), []);
      const preview = await page.evaluate(() => call('revertPreview'));
      assert.equal(preview.tweaks, 0, 'the page reads what the other copy reverted');
    } finally {
      await closeBrowsers();
      await program.stop();
    }
    assert.deepEqual(changes(original, await registry()), []);
  });

  test('ids this version does not know and actions that fail are failures, named and logged', async () => {
    const unknown = await cli('--apply-setup', writeSetup('newer.tessarune', JSON.stringify({ app: 'Tessarune', tweaks: ['fileext', 'nosuchtweak'] })));
    assert.equal(unknown.code, 1, unknown.out);
    assert.match(unknown.out, /failed: nosuchtweak: not known to this version/);
    assert.match(read(logFile), /failed: nosuchtweak \(not known to this version\)/);

    // No restore point could be made, so nothing was applied: a failure, in the log too.
    const before = await registry();
    const noPoint = await cliWith({ TESSARUNE_STANDIN_FAIL: 'powershell' }, '--apply-setup',
      writeSetup('point.tessarune', JSON.stringify({ app: 'Tessarune', tweaks: ['darkmode'] })), '--restore-point');
    assert.equal(noPoint.code, 1, noPoint.out);
    assert.match(noPoint.out, /not applied: no restore point could be made; failed: restore point/);
    assert.match(read(logFile), /"Command line","detail":"Setup point\.tessarune not applied/);
    assert.deepEqual(changes(before, await registry()).filter((d) => /darkmode|Personalize/i.test(d.id)), []);
    await cli('--revert-all');
  });

  test('a setup in a folder every account may change is refused', async () => {
    const open = path.join(prefix, 'drive_c', 'cli-open');
    fs.mkdirSync(open, { recursive: true });
    fs.writeFileSync(path.join(open, 'lab.tessarune'), setupText);
    // Wine shows a folder that everyone may write to from Linux as one that Everyone may change.
    fs.chmodSync(open, 0o777);
    const before = await registry();
    for (const mode of ['--apply-setup', '--check']) {
      const refused = await cli(mode, 'C:\\cli-open\\lab.tessarune');
      assert.equal(refused.code, 2, refused.out);
      assert.match(refused.out, /Refused: other accounts can change C:\\cli-open.*Nothing was changed\./);
    }
    assert.deepEqual(changes(before, await registry()), []);
  });
});
