// The "Excel" download in the browser: the administrator evaluates March 2024 of Veselý Jiří
// (an office person) and of a shift worker, downloads each, reads the workbooks back with openpyxl
// and has LibreOffice turn one into a PDF. A second download of the shift worker's evaluation
// writes the same day rows.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { stat } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import {
  firstLogIn,
  launchBrowser,
  navigating,
  openWindow,
  pageName,
  startApp,
} from './fixture.mjs';

const run = promisify(execFile);
const readback = new URL('../unit/web/xlsx_readback.py', import.meta.url).pathname;

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser?.close());

async function choose(page, id, text) {
  const value = await page.locator(`#${id} option`).evaluateAll(
    (options, text) => options.find((o) => o.textContent.startsWith(text))?.value, text);
  assert.ok(value !== undefined, `${id} offers ${text}`);
  await navigating(page, () => page.selectOption(`#${id}`, value));
}

async function grid(page) {
  return page.locator('#iwGR tbody tr').evaluateAll(
    (trs) => trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent)));
}

// Presses "Excel" and saves the attachment into the folder; returns its name and path.
async function download(page, dir, name) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('#bExcel')]);
  const path = join(dir, name);
  await file.saveAs(path);
  return { name: file.suggestedFilename(), path };
}

// The cell values openpyxl reads, by address.
async function cells(path) {
  const { stdout } = await run('/usr/bin/python3', [readback, path]);
  const values = {};
  for (const line of stdout.split('\n')) {
    const m = line.match(/^([A-Z]+\d+) value=(.*) font=/);
    if (m) values[m[1]] = m[2];
  }
  return values;
}

// Column A from row 3 down to the first empty cell: the day rows' day numbers.
function dayColumn(values) {
  const days = [];
  for (let row = 3; values[`A${row}`] !== undefined && values[`A${row}`] !== 'None'; ++row)
    days.push(values[`A${row}`]);
  return days;
}

test('downloads of March 2024 read back and open in LibreOffice', async (t) => {
  const app = await startApp(t);
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  await firstLogIn(page, 'admin', 'Jaro-2026');
  await navigating(page, () => page.click('#Dochazka'));
  assert.equal(await pageName(page), 'iwDochazka');
  await page.uncheck('#JenVysledky');
  await choose(page, 'iwRok', '2024');
  // The month selector posts nothing of its own; the next choice takes it along.
  await page.selectOption('#iwMesic', { label: 'březen' });
  await choose(page, 'iwGroups', 'Kancelář');
  await choose(page, 'iwPerson', 'Veselý Jiří');
  const shown = await grid(page);
  assert.ok(shown.length >= 31);

  const office = await download(page, app.dir, 'office.xlsx');
  assert.match(office.name, /^Vesely Jiri {2}[a-z]{2}_\d\d_\d{4}_\.xlsx$/);
  const values = await cells(office.path);
  assert.equal(values.A1, "'Veselý'");
  assert.equal(values.G1, "'Jiří brezen 2024'");
  assert.equal(values.A2, "'c.'");
  // Both boxes off: one sheet row per grid row, with the grid's day numbers.
  assert.deepEqual(dayColumn(values), shown.map((row) => `'${row[0]}'`));
  assert.ok(Object.values(values).includes("'Položka'"));
  assert.ok(Object.values(values).includes("'Fond'"));

  await run('soffice', ['--headless', `-env:UserInstallation=file://${app.dir}/lo`,
                        '--convert-to', 'pdf', '--outdir', app.dir, office.path],
            { timeout: 60000 });
  assert.ok((await stat(join(app.dir, 'office.pdf'))).size > 0);

  await choose(page, 'iwGroups', 'Výroba');
  await choose(page, 'iwPerson', 'Šťastný Michal');
  const first = await cells((await download(page, app.dir, 'shift1.xlsx')).path);
  assert.equal(first.A1, "'Stastny'");
  assert.ok(dayColumn(first).length > 0);
  const second = await cells((await download(page, app.dir, 'shift2.xlsx')).path);
  assert.deepEqual(second, first);
});
