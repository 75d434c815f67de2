// Snapshots of what a PC holds, for comparing before and after: registry keys as `reg export`
// writes them, files by content and read-only state, and the stand-ins' JSON state files. Each
// snapshot is a Map from a case-folded id to { shown, value }, so that two of them compare
// entry by entry whatever they came from.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { wineTool } from './wine-tool.mjs';


// Registry value types as Windows numbers them.
const REG_SZ = 1;
const REG_EXPAND_SZ = 2;
const REG_DWORD = 4;
const REG_MULTI_SZ = 7;

// The text of a quoted field that starts at text[start] (the opening quote), with its escapes
// undone (\\, \" and \n, as reg and regedit write them), and the index after its closing quote.
function quoted(text, start) {
  let out = '';
  for (let i = start + 1; i < text.length; i++) {
    const c = text[i];
    if (c === '"') return { text: out, end: i + 1 };
    if (c === '\\' && i + 1 < text.length) {
      const next = text[++i];
      out += next === 'n' ? '\n' : next === 'r' ? '\r' : next === '0' ? '\0' : next;
    } else {
      out += c;
    }
  }
  throw new Error(`unterminated string in: ${text.slice(0, 80)}`);
}

function utf16(bytes) {
  return Buffer.from(bytes).toString('utf16le');
}

// One value's data as a comparable text: strings as they read, DWORDs as numbers, expandable
// and multi-strings decoded, and every other type as its bytes in hexadecimal.
function dataOf(data) {
  const typed = data.match(/^hex(?:\(([0-9a-f]+)\))?:(.*)$/is);
  if (data.startsWith('"')) return { type: REG_SZ, text: quoted(data, 0).text };
  if (/^dword:/i.test(data)) return { type: REG_DWORD, text: String(parseInt(data.slice(6), 16)) };
  if (!typed) throw new Error(`unknown value data: ${data.slice(0, 80)}`);
  const type = typed[1] === undefined ? 3 : parseInt(typed[1], 16);
  const bytes = typed[2].split(',').map((b) => b.trim()).filter(Boolean).map((b) => parseInt(b, 16));
  if (type === REG_EXPAND_SZ || type === REG_SZ) return { type, text: utf16(bytes).replace(/\0+$/, '') };
  if (type === REG_MULTI_SZ) return { type, text: JSON.stringify(utf16(bytes).replace(/\0+$/, '').split('\0')) };
  return { type, text: Buffer.from(bytes).toString('hex') };
}

// Parses the text of a .reg file (REGEDIT5 in UTF-16 LE with its byte-order mark, or REGEDIT4
// in 8-bit text): { keys: [key path], values: [{ key, name, type, text }] }. Long hex data runs
// on over lines that end with a backslash.
export function parseRegFile(buffer) {
  const text = buffer[0] === 0xff && buffer[1] === 0xfe ? buffer.subarray(2).toString('utf16le') : buffer.toString('utf8');
  const lines = text.split(/\r?\n/);
  const keys = [];
  const values = [];
  let key = null;
  for (let i = 0; i < lines.length; i++) {
    let line = lines[i];
    // Hex data runs on: the line ends with a backslash (a quoted string never does, since its
    // own backslashes are doubled and it ends with its closing quote).
    while (!line.startsWith('[') && line.trimEnd().endsWith('\\') && i + 1 < lines.length) {
      line = line.trimEnd().slice(0, -1) + lines[++i].trim();
    }
    if (!line.trim() || line.startsWith('Windows Registry Editor') || line.startsWith('REGEDIT4') || line.startsWith(';')) continue;
    if (line.startsWith('[') && line.trimEnd().endsWith(']')) {
      key = line.trim().slice(1, -1);
      keys.push(key);
      continue;
    }
    if (!key) throw new Error(`value outside any key: ${line.slice(0, 80)}`);
    let name;
    let rest;
    if (line.startsWith('@=')) {
      name = '';
      rest = line.slice(2);
    } else if (line.startsWith('"')) {
      const q = quoted(line, 0);
      if (line[q.end] !== '=') throw new Error(`no "=" after the value name: ${line.slice(0, 80)}`);
      name = q.text;
      rest = line.slice(q.end + 1);
    } else {
      throw new Error(`unreadable line: ${line.slice(0, 80)}`);
    }
    values.push({ key, name, ...dataOf(rest) });
  }
  return { keys, values };
}

const fold = (text) => text.toLowerCase();

// The id of a registry value in a snapshot.
export const regId = (key, name) => `reg:${fold(key)}\\\\${fold(name)}`;

// Wine keeps the display's settings of the running session in volatile keys of its own, made
// when a program first brings up the display driver and gone when Wine's desktop ends; they say
// nothing of what a program changed.
const wineSession = fold('HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters');
const ofWineSession = (key) => fold(key) === wineSession || fold(key).startsWith(`${wineSession}\\`);

// Exports each registry key (with everything below it) through `reg export` in the prefix, all
// at once, and gives one snapshot of their values and their keys (a key is an entry of its own,
// so that a key made or removed shows even when it holds no values).
// Wine's session keys are left out.
export async function registrySnapshot(roots, { prefix, env }) {
  const temp = path.join(prefix, 'drive_c', 'windows', 'temp');
  fs.mkdirSync(temp, { recursive: true });
  const parsed = await Promise.all(roots.map(async (root, i) => {
    const file = `tsr-snapshot-${process.pid}-${i}.reg`;
    await wineTool(['reg', 'export', root, `C:\\windows\\temp\\${file}`, '/y'], { env, timeout: 120000 });
    const buffer = fs.readFileSync(path.join(temp, file));
    fs.rmSync(path.join(temp, file));
    return parseRegFile(buffer);
  }));
  const snap = new Map();
  for (const { keys, values } of parsed) {
    for (const key of keys.filter((k) => !ofWineSession(k))) snap.set(`key:${fold(key)}`, { shown: `[${key}]`, value: 'key' });
    for (const v of values.filter((value) => !ofWineSession(value.key))) {
      snap.set(regId(v.key, v.name), { shown: `${v.key} "${v.name}"`, value: `type ${v.type}: ${v.text}` });
    }
  }
  return snap;
}

// Every file under each folder (links are not followed): its SHA-256 and whether it is
// read-only. Folders that do not exist add nothing.
export function fileSnapshot(folders, { skip = () => false } = {}) {
  const snap = new Map();
  const walk = (dir) => {
    let entries;
    try {
      entries = fs.readdirSync(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const entry of entries) {
      const full = path.join(dir, entry.name);
      if (skip(full)) continue;
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile()) {
        const hash = createHash('sha256').update(fs.readFileSync(full)).digest('hex');
        const readOnly = (fs.statSync(full).mode & 0o200) === 0;
        snap.set(`file:${fold(full)}`, { shown: full, value: `${hash}${readOnly ? ' read-only' : ''}` });
      }
    }
  };
  for (const folder of folders) walk(folder);
  return snap;
}

// A JSON state file flattened to one entry per leaf, named by its path in the document. Array
// elements that carry a "guid" are named by it rather than by their place.
export function jsonSnapshot(file) {
  const snap = new Map();
  const name = path.basename(file);
  const add = (where, value) => {
    if (value !== null && typeof value === 'object') {
      const entries = Array.isArray(value) ? value.map((v, i) => [v?.guid ?? i, v]) : Object.entries(value);
      if (!entries.length) snap.set(`json:${fold(name)}:${fold(where)}`, { shown: `${name} ${where}`, value: JSON.stringify(value) });
      for (const [k, v] of entries) add(`${where}/${k}`, v);
    } else {
      snap.set(`json:${fold(name)}:${fold(where)}`, { shown: `${name} ${where}`, value: JSON.stringify(value) });
    }
  };
  if (fs.existsSync(file)) add('', JSON.parse(fs.readFileSync(file, 'utf8')));
  return snap;
}

// What differs between two snapshots: [{ id, shown, before, after }], with undefined for a side
// that lacks the entry.
export function differences(before, after) {
  const out = [];
  for (const [id, b] of before) {
    const a = after.get(id);
    if (!a || a.value !== b.value) out.push({ id, shown: b.shown, before: b.value, after: a?.value });
  }
  for (const [id, a] of after) if (!before.has(id)) out.push({ id, shown: a.shown, before: undefined, after: a.value });
  return out;
}

export function merged(...snaps) {
  return new Map(snaps.flatMap((s) => [...s]));
}
