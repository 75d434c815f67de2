// Runs a program in the prefix from a test (reg, the stand-in tools, our own helpers) and gives
// its output. Now and then, on a loaded machine, Wine's loader cannot start the program: it
// hands the command to start.exe, which says "Application could not be started" and fails.
// Such a start is tried again, up to three times in all; every other failure is the caller's.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const notStarted = (e) => /Application could not be started/.test(`${e.stdout ?? ''}${e.stderr ?? ''}`);

export async function wineTool(args, options) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await run('wine', args, options);
    } catch (e) {
      if (attempt === 3 || !notStarted(e)) throw e;
      console.log(`wine could not start ${args[0]} (attempt ${attempt} at ${new Date().toISOString()}); trying again`);
    }
  }
}
