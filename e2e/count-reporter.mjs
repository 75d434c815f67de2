// A node:test reporter that keeps one line "<passed> <failed>" for the whole run in the file
// named by TESSARUNE_E2E_COUNTS. It writes after every test, synchronously, so the count
// survives the runner ending its process as soon as the last test is done.
import fs from 'node:fs';

export default async function* countReporter(source) {
  const file = process.env.TESSARUNE_E2E_COUNTS;
  let passed = 0;
  let failed = 0;
  if (file) fs.writeFileSync(file, '0 0\n');
  for await (const event of source) {
    // Suites report too; only the tests themselves count.
    if (event.data?.details?.type === 'suite') continue;
    if (event.type === 'test:pass' && !event.data.skip && !event.data.todo) passed += 1;
    else if (event.type === 'test:fail') failed += 1;
    else continue;
    if (file) fs.writeFileSync(file, `${passed} ${failed}\n`);
  }
}
