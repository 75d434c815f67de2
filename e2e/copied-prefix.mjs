// Imported first by a suite that changes the PC in ways the other suites must not see: it runs
// in a copy of the prefix as made (TESSARUNE_FRESH_PREFIX, taken before any test ran), under a
// wineserver of its own, and ends that wineserver with the suite.
import { execFileSync, spawnSync } from 'node:child_process';
import path from 'node:path';
import { after } from 'node:test';

const fresh = process.env.TESSARUNE_FRESH_PREFIX;
if (!fresh) throw new Error('TESSARUNE_FRESH_PREFIX is not set: run this suite through ./dev test');
const copy = path.join(path.dirname(fresh), `copied-prefix-${path.basename(process.argv[1] || 'suite', '.test.mjs')}`);
execFileSync('rm', ['-rf', copy]);
execFileSync('cp', ['-a', fresh, copy]);
process.env.TESSARUNE_PREFIX = copy;
// A persistent wineserver with Wine's services up, started with their output detached, so that
// no later command waits on pipes those services inherited.
const env = { ...process.env, WINEPREFIX: copy, WINEDEBUG: '-all' };
spawnSync('wineserver', ['-p'], { env, stdio: 'ignore', timeout: 60000 });
spawnSync('wine', ['cmd', '/c', 'exit'], { env, stdio: 'ignore', timeout: 120000 });

after(() => {
  spawnSync('wineserver', ['-k'], { env, stdio: 'ignore', timeout: 60000 });
  execFileSync('rm', ['-rf', copy]);
});
