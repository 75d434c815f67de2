// Dresses a fresh prefix like a PC in use: settings of its own in a good share of the registry
// values the catalogue changes (never the value a tweak writes, nor Windows' default, so that no
// tweak reads as on and a reset to defaults would show), games in the Epic, Steam and Roblox
// libraries with settings files, Minecraft's options, DNS servers set by hand on a network
// interface with its adapter, services with start types of their own, an NVIDIA driver with a
// few settings changed, and power, boot and task settings of the tool stand-ins changed.
import fs from 'node:fs';
import path from 'node:path';
import { wineTool } from './wine-tool.mjs';


export const HKLM = 'HKEY_LOCAL_MACHINE';
export const HKCU = 'HKEY_CURRENT_USER';
export const interfaceGuid = '{7e1f0000-0000-4000-8000-00000000e2e7}';
export const interfaceKey = `${HKLM}\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\${interfaceGuid}`;
const netClass = `${HKLM}\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}`;
export const displayClass = `${HKLM}\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}`;
const services = `${HKLM}\\SYSTEM\\CurrentControlSet\\Services`;

// Windows paths of the games, and the folders below drive_c that hold their files.
export const fortniteExe = 'C:\\Program Files\\Epic Games\\Fortnite\\FortniteGame\\Binaries\\Win64\\FortniteClient-Win64-Shipping.exe';
export const arenaExe = 'C:\\Program Files (x86)\\Steam\\steamapps\\common\\Tsr Arena\\TsrArena.exe';

// The Windows user's folder in the prefix (drive_c/users/<name>).
export function userFolder(prefix) {
  const users = path.join(prefix, 'drive_c', 'users');
  const name = fs.readdirSync(users).find((n) => n !== 'Public' && fs.statSync(path.join(users, n)).isDirectory());
  return path.join(users, name);
}

// Where the program and the stand-ins keep what the round trip compares, below drive_c.
export function touchedFolders(prefix) {
  const user = userFolder(prefix);
  const c = path.join(prefix, 'drive_c');
  return {
    files: [
      path.join(user, 'AppData', 'Local', 'FortniteGame'),
      path.join(user, 'AppData', 'Local', 'Roblox'),
      path.join(user, 'AppData', 'Roaming', '.minecraft'),
      path.join(c, 'Program Files', 'Epic Games'),
      path.join(c, 'Program Files (x86)', 'Steam'),
      path.join(c, 'ProgramData', 'Epic'),
    ],
    standins: path.join(c, 'ProgramData', 'TessaruneStandins'),
  };
}

function put(file, content) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, content);
}

const winPath = (prefix, windows) => path.join(prefix, 'drive_c', ...windows.slice(3).split('\\'));

// ---- .reg files -----------------------------------------------------------------------------

let imports = 0;
const escape = (text) => text.replaceAll('\\', '\\\\').replaceAll('"', '\\"');

// { key: { name: ['dword', n] | ['sz', text] } } as a .reg file in UTF-16 LE, imported with reg.
export async function importValues(values, { prefix, env }) {
  let text = 'Windows Registry Editor Version 5.00\r\n';
  for (const [key, named] of Object.entries(values)) {
    text += `\r\n[${key}]\r\n`;
    for (const [name, [kind, data]] of Object.entries(named)) {
      const shown = name === '' ? '@' : `"${escape(name)}"`;
      text += kind === 'dword' ? `${shown}=dword:${(data >>> 0).toString(16).padStart(8, '0')}\r\n` : `${shown}="${escape(data)}"\r\n`;
    }
  }
  const file = `tsr-dress-${process.pid}-${++imports}.reg`;
  const full = path.join(prefix, 'drive_c', 'windows', 'temp', file);
  put(full, Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]));
  await wineTool(['reg', 'import', `C:\\windows\\temp\\${file}`], { env, timeout: 120000 });
  fs.rmSync(full);
}

function addValue(values, key, name, kind, data) {
  (values[key] ??= {})[name] = [kind, data];
}

// ---- the PC's own settings in the catalogue's values -----------------------------------------

const rootKey = (root) => (root.toUpperCase() === 'HKCU' ? HKCU : HKLM);
const numeric = (text) => /^\d+$/.test(text);

// A value of the user's own for one registry location: the same type as the tweaks write,
// different from every tweak's value there and from Windows' default. Start types stay valid
// start types. Null when no such value is at hand.
function ownValue(changes) {
  const { kind, name } = changes[0];
  const def = changes[0].default;
  const taken = new Set(changes.map((c) => (c.kind === 'dword' ? String(c.dw) : c.sz)));
  if (def.kind === 'dword') taken.add(String(def.dw));
  if (def.kind === 'sz') taken.add(def.sz);
  const numbers = name.toLowerCase() === 'start' ? ['3', '2'] : ['7', '5', '2', '6', '9', '1', '0', '3'];
  const textual = kind === 'sz' && !changes.every((c) => numeric(c.sz));
  const candidates = textual ? ['set by the user', 'kept by the user'] : numbers;
  const pick = candidates.find((c) => !taken.has(c));
  if (pick === undefined) return null;
  return kind === 'dword' ? ['dword', Number(pick)] : ['sz', pick];
}

// Reads the catalogue's registry values on this PC (catalogue_changes.exe) and gives two of
// every three locations a value of the user's own; the third stays absent, as on a PC where
// nobody set it. Locations named by more than one change, and those on the network interface
// and adapter, are always given one. Policy values get every fifth one as text, a type the
// tweaks do not write, so that putting back the type is checked too. Returns the count.
async function dressCatalogue({ prefix, env }) {
  const { stdout } = await wineTool(['T:\\catalogue_changes.exe'], { env, timeout: 120000, maxBuffer: 64 << 20 });
  const byLocation = new Map();
  for (const tweak of JSON.parse(stdout)) {
    for (const c of tweak.changes) {
      const where = `${rootKey(c.root)}\\${c.path}\\\\${c.name}`.toLowerCase();
      if (!byLocation.has(where)) byLocation.set(where, []);
      byLocation.get(where).push(c);
    }
  }
  const values = {};
  let dressed = 0;
  let policyCount = 0;
  [...byLocation.keys()].sort().forEach((where, i) => {
    const changes = byLocation.get(where);
    const c = changes[0];
    const always = changes.length > 1 || c.path.toLowerCase().includes('{4d36e972') || c.path.toLowerCase().includes('tcpip\\parameters\\interfaces');
    if (!always && i % 3 === 2) return;
    if (c.name === 'NameServer') return;  // the interface's own servers are set with it
    const own = ownValue(changes);
    if (!own) return;
    if (own[0] === 'dword' && /\\policies\\/i.test(c.path) && ++policyCount % 5 === 0) own.splice(0, 2, 'sz', String(own[1]));
    addValue(values, `${rootKey(c.root)}\\${c.path}`, c.name, ...own);
    dressed++;
  });
  await importValues(values, { prefix, env });
  return { locations: byLocation.size, dressed };
}

// ---- files ----------------------------------------------------------------------------------

export const fortniteIni = [
  '[/Script/FortniteGame.FortGameUserSettings]',
  'FrameRateLimit=144.000000',
  'bUseVSync=True',
  'bMotionBlur=True',
  'bShowGrass=True',
  'ResolutionSizeX=2560',
  'ResolutionSizeY=1440',
  '',
  '[ScalabilityGroups]',
  'sg.ResolutionQuality=100.000000',
  'sg.ViewDistanceQuality=3',
  'sg.ShadowQuality=2',
  'sg.TextureQuality=3',
  '',
  '[D3DRHIPreference]',
  'PreferredRHI=dx12',
  '',
].join('\r\n');

export const minecraftOptions = [
  'version:3465', 'ao:true', 'biomeBlendRadius:2', 'enableVsync:true', 'entityShadows:true',
  'fancyGraphics:true', 'graphicsMode:1', 'mipmapLevels:4', 'particles:0', 'renderClouds:"true"',
  'renderDistance:12', 'simulationDistance:10', 'entityDistanceScaling:1.0', 'lang:en_gb', '',
].join('\r\n');

function dressFiles(prefix) {
  const user = userFolder(prefix);
  const local = path.join(user, 'AppData', 'Local');
  put(path.join(local, 'FortniteGame', 'Saved', 'Config', 'WindowsClient', 'GameUserSettings.ini'), fortniteIni);
  put(winPath(prefix, fortniteExe), Buffer.alloc(8192, 1));
  put(path.join(path.dirname(winPath(prefix, fortniteExe)), 'FortniteLauncher.exe'), Buffer.alloc(4096, 1));
  put(path.join(prefix, 'drive_c', 'ProgramData', 'Epic', 'EpicGamesLauncher', 'Data', 'Manifests', 'A1B2C3.item'), JSON.stringify({
    DisplayName: 'Fortnite',
    InstallLocation: 'C:\\Program Files\\Epic Games\\Fortnite',
    LaunchExecutable: 'FortniteGame/Binaries/Win64/FortniteLauncher.exe',
  }, null, '\t'));

  const steam = path.join(prefix, 'drive_c', 'Program Files (x86)', 'Steam', 'steamapps');
  put(path.join(steam, 'appmanifest_4242.acf'), '"AppState"\n{\n\t"appid"\t\t"4242"\n\t"name"\t\t"Tsr Arena"\n\t"installdir"\t\t"Tsr Arena"\n}\n');
  put(winPath(prefix, arenaExe), Buffer.alloc(16384, 2));

  // Two Roblox versions: the newer has flags of the user's own, the older none yet.
  const versions = path.join(local, 'Roblox', 'Versions');
  put(path.join(versions, 'version-0ld0ld', 'RobloxPlayerBeta.exe'), Buffer.alloc(4096, 3));
  put(path.join(versions, 'version-5ee5ee', 'RobloxPlayerBeta.exe'), Buffer.alloc(4096, 4));
  put(path.join(versions, 'version-5ee5ee', 'ClientSettings', 'ClientAppSettings.json'),
    '{"DFIntTextureQualityOverride": 3, "FFlagDebugGraphicsPreferD3D11": true}\n');

  put(path.join(user, 'AppData', 'Roaming', '.minecraft', 'options.txt'), minecraftOptions);
}

// ---- the tool stand-ins' state ----------------------------------------------------------------

const POWER = '0x1057EB71';
const CAP = '0x10835002';
const LOD_BIAS = '0x00738E8F';

function editJSON(file, edit) {
  const state = JSON.parse(fs.readFileSync(file, 'utf8'));
  edit(state);
  fs.writeFileSync(file, JSON.stringify(state, null, 2));
}

// Power settings of the active plan, a boot setting and two telemetry tasks as a user left
// them; the NVIDIA driver with the power mode, a frame cap and Fortnite's texture bias chosen.
async function dressStandins(prefix, env) {
  const folder = touchedFolders(prefix).standins;
  await Promise.all([['powercfg', '/list'], ['bcdedit', '/enum', '{current}'], ['schtasks', '/Query', '/TN', '\\Microsoft\\Windows\\Maps\\MapsToastTask', '/FO', 'CSV', '/NH']]
    .map((args) => wineTool(args, { env, timeout: 60000 })));
  const ownPower = {
    '0cc5b647-c1df-4637-891a-dec35c318583': [50, 25],  // core parking
    '893dee8e-2bef-41e0-89c6-b55d0929964c': [20, 10],  // minimum processor state
    'be337238-0d82-4146-a960-4f3749d470c7': [3, 1],    // boost mode
    '48e6b7a6-50f5-4782-a5d4-53bb8f07e226': [1, 0],    // USB selective suspend
    'ee12f906-d277-404b-b6da-e5fa1a576df5': [2, 1],    // PCIe link state
    '6738e2c4-e8a5-4a42-b16a-e040e769756e': [900, 300],  // disk idle
  };
  editJSON(path.join(folder, 'powercfg.json'), (state) => {
    const scheme = state.schemes.find((s) => s.guid === state.active);
    Object.assign(scheme.values, ownPower);
  });
  editJSON(path.join(folder, 'bcdedit.json'), (state) => { state.current.push(['disabledynamictick', 'No']); });
  editJSON(path.join(folder, 'schtasks.json'), (state) => {
    state.tasks['\\Microsoft\\Windows\\Application Experience\\MareBackup'] = 'Disabled';
    state.tasks['\\Microsoft\\Windows\\Maps\\MapsToastTask'] = 'Disabled';
  });
  put(path.join(folder, 'nvapi.json'), JSON.stringify({
    profiles: {
      'Base Profile': { settings: { [POWER]: 2, [CAP]: 60 }, predefined: { [POWER]: 0, '0x00A879CF': 0x60925292 } },
      Fortnite: { settings: { [LOD_BIAS]: 8 }, predefined: {} },
    },
    fail: [],
    missing: [],
  }, null, 2));
}

// ---- the whole dressing ---------------------------------------------------------------------

// Values that set the scene before the catalogue is read: the network interface with DNS set
// by hand and its adapter, service start types of the user's own (registry-only services are
// installed as far as the tweaks can tell), Steam's folder, per-game options the user set
// himself and hibernation on.
function sceneValues() {
  const v = {};
  addValue(v, interfaceKey, 'DhcpIPAddress', 'sz', '192.168.1.20');
  addValue(v, interfaceKey, 'NameServer', 'sz', '192.168.1.1,9.9.9.9');
  addValue(v, `${netClass}\\0007`, 'NetCfgInstanceId', 'sz', interfaceGuid);
  addValue(v, `${netClass}\\0007`, 'DriverDesc', 'sz', 'Intel(R) Ethernet Connection I219-V');
  for (const [name, data] of [['*EEE', '1'], ['*InterruptModeration', '1'], ['*WakeOnMagicPacket', '1'], ['*WakeOnPattern', '1']]) {
    addValue(v, `${netClass}\\0007`, name, 'sz', data);
  }
  addValue(v, `${netClass}\\0007`, 'EnablePowerManagement', 'dword', 1);
  for (const [name, start] of [['SysMain', 3], ['MapsBroker', 3], ['Fax', 2], ['WerSvc', 2], ['RemoteRegistry', 3], ['WSearch', 3]]) {
    addValue(v, `${services}\\${name}`, 'Start', 'dword', start);
    addValue(v, `${services}\\${name}`, 'Type', 'dword', 0x10);
  }
  addValue(v, `${HKCU}\\Software\\Valve\\Steam`, 'SteamPath', 'sz', 'c:/program files (x86)/steam');
  addValue(v, `${HKCU}\\Software\\Microsoft\\DirectX\\UserGpuPreferences`, arenaExe, 'sz', 'GpuPreference=1;');
  addValue(v, `${HKCU}\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers`, fortniteExe, 'sz', '~ HIGHDPIAWARE');
  addValue(v, `${HKLM}\\SYSTEM\\CurrentControlSet\\Control\\Power`, 'HibernateEnabled', 'dword', 1);
  return v;
}

// The NVIDIA card and the integrated one, with clock states the user set to dynamic (0). Wine
// rebuilds the display class key whenever a program with windows starts, so this goes in
// once the program is up.
export function displayAdapters({ prefix, env }) {
  const v = {};
  addValue(v, `${displayClass}\\0001`, 'ProviderName', 'sz', 'NVIDIA');
  addValue(v, `${displayClass}\\0001`, 'DriverDesc', 'sz', 'NVIDIA GeForce RTX 3060 Laptop GPU');
  addValue(v, `${displayClass}\\0001`, 'DisableDynamicPstate', 'dword', 0);
  addValue(v, `${displayClass}\\0002`, 'ProviderName', 'sz', 'Intel Corporation');
  addValue(v, `${displayClass}\\0002`, 'DriverDesc', 'sz', 'Intel(R) UHD Graphics');
  return importValues(v, { prefix, env });
}

export async function dressUsedPC({ prefix, env }) {
  dressFiles(prefix);
  await Promise.all([importValues(sceneValues(), { prefix, env }), dressStandins(prefix, env)]);
  return dressCatalogue({ prefix, env });
}
