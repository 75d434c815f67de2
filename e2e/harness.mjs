// Starts Tessarune under Wine and Debian's Chromium for the browser tests, and always ends
// every process it started.
//
//   const program = await startProgram();          // waits until the page answers
//   const { page } = await openPage(program.url);  // headless Chromium on the interface
//   ...
//   await closeBrowsers(); await program.stop();   // or stopAll() in an after hook
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const build = process.env.TESSARUNE_BUILD || path.resolve(import.meta.dirname, '..', 'build');
export const prefix = process.env.TESSARUNE_PREFIX || path.join(build, 'wine', 'test-prefix');
export const dataFolder = path.join(prefix, 'drive_c', 'ProgramData', 'Tessarune');
export const urlFile = path.join(dataFolder, 'bridge-url');

export const wineEnv = {
  ...process.env,
  WINEPREFIX: prefix,
  HOME: path.join(build, 'wine', 'home'),
  XDG_DATA_HOME: path.join(build, 'wine', 'home', '.local', 'share'),
  WINEDLLOVERRIDES: 'mscoree,mshtml,winemenubuilder.exe=d',
  WINEDEBUG: '-all',
};

const programs = new Set();
const browsers = new Set();

// Each test file starts on a PC where no program of ours is left running and the program has
// none of its saved state, so what an earlier file left behind never decides this one's
// outcome. A file that needs saved state writes it itself.
function startFresh() {
  try {
    execFileSync('wine', ['taskkill', '/f', '/im', 'Tessarune.exe'], { env: wineEnv, stdio: 'ignore', timeout: 20000 });
  } catch {
    // nothing was running
  }
  for (const name of ['backup.json', 'boost-session.json', 'settings.json', 'bridge-url'])
    fs.rmSync(path.join(dataFolder, name), { force: true });
}
startFresh();

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) {
      reportStuck(`timed out waiting for ${what}`);
      throw new Error(`timed out waiting for ${what}`);
    }
    await sleep(100);
  }
}

// When a wait on the program runs out, what each of its threads is doing at that moment, once
// per test file: a hung program then names the line it hangs on.
let stacksShown = false;
export function reportStuck(what) {
  if (stacksShown || ![...programs].some((p) => p.reportEnd && p.running)) return;
  stacksShown = true;
  console.log(`${what} at ${new Date().toISOString()}; the program's threads:\n${programStacks()}`);
}

// Runs a program of ours under Wine; the result can be waited on and stopped.
// extraEnv reaches the program and the stand-in tools it starts (TESSARUNE_STANDIN_DELAY_MS).
export function runWine(args, extraEnv = {}) {
  // Wine's error channel stays on for our programs (its fixme noise off): a program that ends
  // by itself at once then says why, where a silent exit code would say nothing.
  const child = spawn('wine', args, { env: { ...wineEnv, WINEDEBUG: 'fixme-all', ...extraEnv }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  let errors = '';
  child.stdout.on('data', (d) => { output += d; });
  // Wine's own messages (an unhandled exception, a failed start) arrive here; the newest are
  // kept for the report of a program that ended by itself.
  child.stderr.on('data', (d) => { errors = (errors + d).slice(-4000); });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  let stopping = false;
  const proc = {
    child,
    exited,
    running: true,
    output: () => output,
    async stop() {
      stopping = true;
      if (proc.running) child.kill('SIGKILL');
      await exited;
    },
  };
  exited.then(({ code, signal }) => {
    proc.running = false;
    programs.delete(proc);
    // A test that expects its program to end waits for that itself; one that ends while a test
    // still talks to it is reported with what Wine said, so a failure elsewhere explains itself.
    if (!stopping && proc.reportEnd) {
      console.log(`${args.join(' ')} ended by itself (exit code ${code}, signal ${signal}) at ${new Date().toISOString()}` +
        (errors.trim() ? `; Wine said:\n${errors.trim()}` : '') + sourceLines(errors));
    }
  });
  programs.add(proc);
  return proc;
}

// The source lines of the program's own frames in a call stack it printed on a fatal fault
// ("Tessarune.exe+0x1a2b" lines), read from its debug file; empty when there are none.
function sourceLines(errors) {
  const offsets = [...errors.matchAll(/Tessarune\.exe\+0x([0-9a-f]+)/g)].map((m) => `0x${(0x140000000 + parseInt(m[1], 16)).toString(16)}`);
  if (!offsets.length) return '';
  try {
    const lines = execFileSync('x86_64-w64-mingw32-addr2line', ['-f', '-C', '-i', '-p', '-e', path.join(build, 'bin', 'Tessarune.exe.debug'), ...offsets],
      { encoding: 'utf8', timeout: 20000 });
    return `\nwhere in the source:\n${lines.trim()}`;
  } catch {
    return '';
  }
}

// The call stacks of every thread of every running Tessarune.exe in the prefix, as winedbg
// sees them, with the program's own frames named by function and source line.
export function programStacks() {
  let out;
  try {
    out = execFileSync('winedbg', [], { env: wineEnv, input: 'bt all\nquit\n', encoding: 'utf8', timeout: 60000, maxBuffer: 64 << 20 });
  } catch (err) {
    out = String(err.stdout || '');
    if (!out) return `winedbg gave no stacks: ${err.message}`;
  }
  const kept = [];
  let inProgram = false;
  for (const line of out.split(/\r?\n/)) {
    if (line.startsWith('Backtracing for thread')) inProgram = /Tessarune\.exe/i.test(line);
    if (!inProgram) continue;
    const m = line.match(/in tessarune \(\+0x([0-9a-f]+)\)/i);
    kept.push(m ? `${line.trim()}  ${resolveFrame(m[1])}` : line.trim());
  }
  return kept.join('\n');
}

function resolveFrame(offset) {
  try {
    const address = `0x${(0x140000000 + parseInt(offset, 16)).toString(16)}`;
    return execFileSync('x86_64-w64-mingw32-addr2line', ['-f', '-C', '-p', '-e', path.join(build, 'bin', 'Tessarune.exe.debug'), address],
      { encoding: 'utf8', timeout: 20000 }).trim().replace(/\s+/g, ' ');
  } catch {
    return '';
  }
}

// Starts Tessarune.exe with the arguments and waits until its interface answers. Pass
// { ready: false } to start it without waiting (for a copy that is expected to wait or exit).
export async function startProgram(args = [], { ready = true } = {}) {
  if (ready) fs.rmSync(urlFile, { force: true });
  const proc = runWine(['T:\\Tessarune.exe', ...args]);
  if (!ready) return proc;
  proc.reportEnd = true;
  try {
    proc.url = await waitForAddress(proc);
  } catch (err) {
    await proc.stop();
    throw err;
  }
  return proc;
}

// Waits for bridge-url, then for the page behind it to answer.
export async function waitForAddress(proc, ms = 30000) {
  const url = await waitFor('the interface address', () => {
    if (proc && !proc.running) throw new Error('the program ended before its interface was up');
    try {
      return fs.readFileSync(urlFile, 'utf8').trim();
    } catch {
      return '';
    }
  }, ms);
  await waitFor('the interface to answer', async () => {
    try {
      return (await fetch(url)).ok;
    } catch {
      return false;
    }
  }, ms);
  return url;
}

// A fresh headless Chromium with the page open at the address; the interface's bridge is live
// once the page has loaded.
// quickLimit (milliseconds) sets the page's wait for quick calls, as window.__quickCallLimit.
export async function openPage(url, { quickLimit } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessarune-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
  const entry = { context, profile };
  browsers.add(entry);
  if (quickLimit) await context.addInitScript(`window.__quickCallLimit = ${Number(quickLimit)};`);
  const page = context.pages()[0] || (await context.newPage());
  try {
    await page.goto(url);
  } catch (err) {
    reportStuck(`the page did not load (${err.message.split('\n')[0]})`);
    throw err;
  }
  return { context, page };
}

export async function closeBrowsers() {
  for (const entry of browsers) {
    await entry.context.close().catch(() => {});
    fs.rmSync(entry.profile, { recursive: true, force: true });
  }
  browsers.clear();
}

export async function stopAll() {
  await closeBrowsers();
  for (const proc of [...programs]) await proc.stop();
}

// Asks the program's windows to close, as the user would (WM_CLOSE, no force).
export function closeWindows(image = 'Tessarune.exe') {
  try {
    execFileSync('wine', ['taskkill', '/im', image], { env: wineEnv, stdio: 'ignore', timeout: 20000 });
  } catch {
    // taskkill reports failure when nothing was running; the caller checks what it needs.
  }
}

// The window with this title as Windows sees it: { iconic, rect: [l, t, r, b], style }, or null.
export function windowInfo(title = 'Tessarune BETA') {
  try {
    const out = execFileSync('wine', ['T:\\windowctl.exe', 'show', title],
      { env: wineEnv, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 20000 });
    return JSON.parse(out.trim());
  } catch {
    return null;
  }
}

export function minimizeWindow(title = 'Tessarune BETA') {
  execFileSync('wine', ['T:\\windowctl.exe', 'minimize', title], { env: wineEnv, stdio: 'ignore', timeout: 20000 });
}

// Works the program's open or save dialog with this title as a user would: types the path into
// it and confirms, or cancels it when the path is null.
export function answerFileDialog(title, filePath) {
  const args = filePath === null ? ['cancel', title] : ['choose', title, filePath];
  execFileSync('wine', ['T:\\windowctl.exe', ...args], { env: wineEnv, stdio: 'ignore', timeout: 40000 });
}

export { waitFor };

function killPrograms() {
  for (const proc of programs) proc.child.kill('SIGKILL');
}
process.on('exit', killPrograms);
// A run that is interrupted still ends the programs; Chromium is ended by Playwright's own
// handlers, which get a moment to do so.
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => {
    killPrograms();
    setTimeout(() => process.exit(130), 2000).unref();
    closeBrowsers().finally(() => process.exit(130));
  });
}
