// Helpers for the interface page's browser tests: opening the page at a window size, answering
// chosen actions from the page side (for answers the running program cannot give on demand),
// reading the registry the program changed, and saving screenshots as build artifacts.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';
import { closeBrowsers, openPage, startProgram, waitFor, wineEnv } from './harness.mjs';

const build = process.env.TESSARUNE_BUILD || path.resolve(import.meta.dirname, '..', 'build');
export const artifacts = path.join(build, 'e2e-artifacts');

// Runs in the page before its own scripts. The bridge's shim assigns window.invoke; the page
// then sees a wrapper that answers the actions named in window.__answers itself and records
// every call in window.__calls. An answer { hold: true } keeps the call pending until the test
// releases it.
function answerFromPage(answers) {
  window.__answers = answers;
  window.__calls = [];
  window.__held = {};
  let real;
  Object.defineProperty(window, 'invoke', {
    configurable: true,
    set(fn) { real = fn; },
    get() {
      if (!real) return undefined;
      return (id, name, args) => {
        window.__calls.push({ name, args: JSON.parse(args) });
        const answer = window.__answers[name];
        if (!answer) return real(id, name, args);
        if (answer.hold) {
          window.__held[name] = (result, error) => window.__resolve(id, result ?? null, error ?? null);
          return Promise.resolve();
        }
        setTimeout(() => window.__resolve(id, answer.result ?? null, answer.error ?? null), 0);
        return Promise.resolve();
      };
    },
  });
}

// Opens the interface at the given size; answers: { action: { result, error } or { hold: true } }.
// Unless settle is false, waits until the start-up overlay has gone.
export async function openInterface(url, { width = 1120, height = 760, answers = {}, settle = true } = {}) {
  const { context, page } = await openPage(url);
  await page.setViewportSize({ width, height });
  await context.addInitScript(answerFromPage, answers);
  await page.reload();
  if (settle) await page.locator('#overlay').waitFor({ state: 'detached', timeout: 60000 });
  return page;
}

// The program under Wine with its interface open, for the tests of the enclosing suite: started
// before them and ended after them. `opened` receives the page.
export function interfaceForSuite(options, opened) {
  let program;
  before(async () => {
    program = await startProgram();
    opened(await openInterface(program.url, options));
  });
  after(async () => {
    await closeBrowsers();
    await program?.stop();
  });
}

// Answers a held call.
export async function release(page, action, { result = null, error = null } = {}) {
  // Polled with evaluate: the page's content security policy forbids waitForFunction's eval.
  await waitFor(`the page to call ${action}`, () => page.evaluate((a) => typeof window.__held[a] === 'function', action));
  await page.evaluate(([a, r, e]) => window.__held[a](r, e), [action, result, error]);
}

// Changes what the page answers by itself from now on (null: the program answers again).
export function answer(page, action, value) {
  return page.evaluate(([a, v]) => {
    if (v) window.__answers[a] = v;
    else delete window.__answers[a];
  }, [action, value]);
}

export function callsOf(page, action) {
  return page.evaluate((a) => window.__calls.filter((c) => c.name === a).map((c) => c.args), action);
}

export function toasts(page) {
  return page.locator('.toast').allTextContents();
}

export async function screenshot(page, name) {
  fs.mkdirSync(artifacts, { recursive: true });
  const { width, height } = page.viewportSize();
  await page.screenshot({ path: path.join(artifacts, `${name}-${width}x${height}.png`) });
}

// One registry value as reg.exe shows it: { type, data } (data as reg prints it), or null.
export function regValue(key, name) {
  let out;
  try {
    out = execFileSync('wine', ['reg', 'query', key, '/v', name],
      { env: wineEnv, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 30000 });
  } catch {
    return null;
  }
  for (const line of out.split(/\r?\n/)) {
    const m = line.match(/^\s+(.+?)\s{2,}(REG_\w+)\s*(.*)$/);
    if (m && m[1].toLowerCase() === name.toLowerCase()) return { type: m[2], data: m[3].trim() };
  }
  return null;
}

export function regSet(key, name, type, data) {
  execFileSync('wine', ['reg', 'add', key, '/v', name, '/t', type, '/d', data, '/f'],
    { env: wineEnv, stdio: 'ignore', timeout: 30000 });
}

export function regDelete(key, name) {
  try {
    execFileSync('wine', ['reg', 'delete', key, '/v', name, '/f'], { env: wineEnv, stdio: 'ignore', timeout: 30000 });
  } catch {
    // already absent
  }
}

// Elements whose text does not fit and is cut off without an ellipsis, and any sideways
// overflow of the document or the main column.
export function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const root = document.scrollingElement;
    if (root.scrollWidth > root.clientWidth) faults.push(`document is ${root.scrollWidth}px wide`);
    const main = document.getElementById('main');
    if (main.scrollWidth > main.clientWidth) faults.push(`main column is ${main.scrollWidth}px wide`);
    const side = document.querySelector('.sidebar');
    if (side.scrollHeight > side.clientHeight) faults.push(`sidebar needs ${side.scrollHeight}px`);
    for (const node of document.querySelectorAll('body *')) {
      if (!node.offsetParent || !node.textContent.trim()) continue;
      const style = getComputedStyle(node);
      if (style.textOverflow === 'ellipsis') continue;
      const clips = (o) => o === 'hidden' || o === 'clip';
      if ((clips(style.overflowX) && node.scrollWidth > node.clientWidth + 1) ||
          (clips(style.overflowY) && node.scrollHeight > node.clientHeight + 1)) {
        faults.push(`${node.tagName.toLowerCase()}.${node.className}: "${node.textContent.trim().slice(0, 40)}"`);
      }
    }
    return faults;
  });
}
