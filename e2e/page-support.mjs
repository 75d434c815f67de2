// Helpers for the interface page's browser tests: opening the page at a window size, answering
// chosen actions from the page side (for answers the running program cannot give on demand),
// reading the registry the program changed, and saving screenshots as build artifacts.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before } from 'node:test';
import { closeBrowsers, openPage, startProgram, waitFor, wineEnv } from './harness.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const build = process.env.TESSARUNE_BUILD || path.resolve(import.meta.dirname, '..', 'build');
export const artifacts = path.join(build, 'e2e-artifacts');

// Runs in the page before its own scripts. The bridge's shim assigns window.invoke; the page
// then sees a wrapper that answers the actions named in window.__answers itself and records
// every call in window.__calls. An answer { hold: true } keeps the call pending until the test
// releases it; { delay: ms } hands the call to the program only after that long, as a program
// busy elsewhere would take it up late. quickLimit, when given, shortens the time the page waits
// for a quick call.
function answerFromPage({ answers, quickLimit }) {
  window.__answers = answers;
  window.__calls = [];
  window.__held = {};
  if (quickLimit) window.__quickCallLimit = quickLimit;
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
        if (answer.delay) {
          setTimeout(() => real(id, name, args), answer.delay);
          return Promise.resolve();
        }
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

// Opens the interface at the given size; answers: { action: { result, error }, { hold: true } or
// { delay: ms } }.
// Unless settle is false, waits until the start-up overlay has gone.
export async function openInterface(url, { width = 1120, height = 760, answers = {}, settle = true, quickLimit = 0 } = {}) {
  const { context, page } = await openPage(url);
  await page.setViewportSize({ width, height });
  await context.addInitScript(answerFromPage, { answers, quickLimit });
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

// Elements whose text does not fit and is cut off without an ellipsis, any sideways overflow
// of the document or the main column, and bottom buttons of the sidebar that cannot be
// scrolled into view.
export function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const root = document.scrollingElement;
    if (root.scrollWidth > root.clientWidth) faults.push(`document is ${root.scrollWidth}px wide`);
    const main = document.getElementById('main');
    if (main.scrollWidth > main.clientWidth) faults.push(`main column is ${main.scrollWidth}px wide`);
    const side = document.querySelector('.sidebar');
    const top = side.scrollTop;
    side.scrollTop = side.scrollHeight;
    const box = side.getBoundingClientRect();
    const covered = !!document.querySelector('.dim, #overlay'); // a dialog lies over everything
    for (const id of ['revert-all', 'discord', 'fullscreen', 'check-update']) {
      const button = document.getElementById(id);
      const r = button.getBoundingClientRect();
      const hit = covered ? button : document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (r.top < box.top || r.bottom > box.bottom + 0.5 || !hit || !button.contains(hit)) {
        faults.push(`sidebar does not reach #${id}`);
      }
    }
    side.scrollTop = top;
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

// Text below WCAG AA contrast against what is painted behind it: 4.5:1 for small text, 3:1
// for large text (24 px, or 18.66 px bold). The background is composed from the element's own
// and its ancestors' backgrounds; a gradient counts with its worst stop. Disabled controls are
// left out, as WCAG does. Answers one line per fault.
export async function contrastFaults(page) {
  // Colours are read once fades and slides have ended: mid-way, text is partly transparent.
  await page.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => a.effect && a.effect.getComputedTiming().iterations !== Infinity)
    .map((a) => a.finished.catch(() => {}))));
  return page.evaluate(() => {
    const rgba = (text) => {
      const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
      return [r, g, b, a];
    };
    const over = (top, under) => {
      const a = top[3] + under[3] * (1 - top[3]);
      const mix = (i) => (top[i] * top[3] + under[i] * under[3] * (1 - top[3])) / a;
      return [mix(0), mix(1), mix(2), a];
    };
    const luminance = (c) => c.slice(0, 3).map((v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    }).reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
    const ratio = (a, b) => {
      const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    };
    // Every colour the background behind node can have.
    const backgrounds = (node) => {
      const layers = [];
      for (let n = node; n; n = n.parentElement) {
        const style = getComputedStyle(n);
        const stops = (style.backgroundImage.match(/rgba?\([^)]*\)/g) || []).map(rgba);
        if (stops.length) layers.push(stops);
        const color = rgba(style.backgroundColor);
        if (color[3] > 0) layers.push([color]);
      }
      let under = [[255, 255, 255, 1]];
      for (const layer of layers.reverse()) under = under.flatMap((u) => layer.map((top) => over(top, u)));
      return under;
    };
    const opacity = (node) => {
      let o = 1;
      for (let n = node; n; n = n.parentElement) o *= Number(getComputedStyle(n).opacity);
      return o;
    };
    const check = (node, style, text) => {
      if (node.closest(':disabled, [aria-disabled="true"]')) return null;
      const color = rgba(style.color);
      color[3] *= opacity(node);
      const size = parseFloat(style.fontSize);
      const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
      const need = large ? 3 : 4.5;
      const worst = Math.min(...backgrounds(node).map((bg) => ratio(over(color, bg), bg)));
      return worst < need ? `${node.tagName.toLowerCase()}.${node.className} "${text.slice(0, 30)}": ${worst.toFixed(2)}:1` : null;
    };
    const faults = [];
    for (const node of document.querySelectorAll('body *')) {
      if (!node.getClientRects().length) continue;
      const style = getComputedStyle(node);
      if (style.visibility !== 'visible') continue;
      const own = [...node.childNodes].filter((c) => c.nodeType === Node.TEXT_NODE).map((c) => c.textContent).join('').trim();
      if (own) faults.push(check(node, style, own));
      if (node.placeholder && !node.value) faults.push(check(node, getComputedStyle(node, '::placeholder'), node.placeholder));
    }
    return faults.filter(Boolean);
  });
}

// Category tabs of the page showing whose text runs out of them or into each other.
export function tabFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const row = document.querySelector('.page.showing .tabs');
    if (row.scrollWidth > row.clientWidth) faults.push(`the tab row needs ${row.scrollWidth}px of ${row.clientWidth}px`);
    const tabs = [...row.querySelectorAll('.tab')];
    const boxes = tabs.map((t) => t.getBoundingClientRect());
    tabs.forEach((tab, i) => {
      if (tab.scrollWidth > tab.clientWidth) faults.push(`"${tab.textContent}" needs ${tab.scrollWidth}px of ${tab.clientWidth}px`);
      for (let j = i + 1; j < tabs.length; j++) {
        const [a, b] = [boxes[i], boxes[j]];
        if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5) {
          faults.push(`"${tab.textContent}" overlaps "${tabs[j].textContent}"`);
        }
      }
    });
    return faults;
  });
}

// Whether the toast with this text is what shows at its own centre, over anything else.
// Toasts let clicks through to what is below them, so for the look-up the toast alone is
// made to take them.
export function toastOnTop(page, text) {
  return page.locator('.toast', { hasText: text }).evaluate((node) => {
    const r = node.getBoundingClientRect();
    node.style.pointerEvents = 'auto';
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    node.style.pointerEvents = '';
    return !!hit && node.contains(hit);
  });
}

// A service's state as sc shows it (RUNNING, STOPPED, …), or '' when it cannot be queried.
export function serviceState(name) {
  try {
    const out = execFileSync('wine', ['sc', 'query', name], { env: wineEnv, encoding: 'utf8', timeout: 30000 });
    return (out.match(/STATE\s*:\s*\d+\s+(\w+)/) || [])[1] || '';
  } catch {
    return '';
  }
}

// Sets the service to start by itself and waits until it runs: earlier suites in this prefix may
// have switched it off or left it stopped.
export async function serviceRunning(name) {
  const sc = (...args) => {
    try {
      execFileSync('wine', ['sc', ...args], { env: wineEnv, encoding: 'utf8', timeout: 30000 });
    } catch { /* judged by the state below */ }
  };
  sc('config', name, 'start=', 'auto');
  // A service still stopping from an earlier test refuses to start until it has stopped, so it
  // is started again whenever it is found stopped.
  await waitFor(`${name} to run`, () => {
    const state = serviceState(name);
    if (state === 'STOPPED') sc('start', name);
    return state === 'RUNNING';
  }, 60000);
}

// What the accessibility audit (axe-core, run in the page) finds on the page as it shows now:
// every serious or critical fault, and any heading that skips a level or a page without a
// main heading, as "rule: element" texts.
export async function auditFaults(page) {
  // Colours are judged as they end: a page still fading in would read as faint.
  await page.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => a.effect && a.effect.getComputedTiming().endTime !== Infinity)
    .map((a) => a.finished.catch(() => {}))));
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
    const always = new Set(['heading-order', 'page-has-heading-one']);
    return violations
      .filter((v) => always.has(v.id) || v.impact === 'serious' || v.impact === 'critical')
      .flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')}`));
  });
}
