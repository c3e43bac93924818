// The "Excel" download in the browser: the administrator evaluates March 2024 of Veselý Jiří
// (an office person) and of a shift worker, downloads each, reads the workbooks back with openpyxl
// and has LibreOffice turn one into a PDF. A second download of the shift worker's evaluation
// writes the same day rows. On the demo database dated 15 April 2024, Veselý Jiří's download is
// compared cell for cell with the file worked out by hand in tests/data/export-106-2024-03.txt.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, stat } from 'node:fs/promises';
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

// The cell values openpyxl reads, by address, as Python writes them (a text in quotes).
async function cells(path) {
  const { stdout } = await run('/usr/bin/python3', [readback, path]);
  const values = {};
  for (const line of stdout.split('\n')) {
    const m = line.match(/^([A-Z]+\d+) value=(.*) font=/);
    if (m) values[m[1]] = m[2];
  }
  return values;
}

// A value as Python writes it, as the text it stands for: a text without its quotes and escapes,
// None as an empty text; any other value (a number, a Boolean) in angle brackets, so that it never
// equals a text.
function fromPython(repr) {
  if (repr === 'None') return '';
  const quoted = repr.match(/^(['"])(.*)\1$/s);
  if (!quoted) return `<${repr}>`;
  const escapes = { n: '\n', r: '\r', t: '\t' };
  return quoted[2].replace(/\\(x[0-9a-f]{2}|u[0-9a-f]{4}|U[0-9a-f]{8}|.)/gs, (_, e) =>
    /^[xuU]/.test(e) ? String.fromCodePoint(parseInt(e.slice(1), 16)) : escapes[e] ?? e);
}

// The hand-worked file's cells by address: each line "ROW: cell | cell | ...", from column A on.
// A cell in double quotes is compared exactly; any other cell after trimming.
async function handWorked(name) {
  const text = await readFile(new URL(`../data/${name}`, import.meta.url), 'utf8');
  const cells = new Map();
  for (const line of text.split('\n')) {
    if (line.trim() === '' || line.startsWith('#')) continue;
    const m = line.match(/^(\d+):(.*)$/);
    assert.ok(m, `a row of ${name} begins with its number: ${line}`);
    m[2].split('|').forEach((cell, column) => {
      const trimmed = cell.trim();
      const exact = trimmed.length >= 2 && trimmed.startsWith('"') && trimmed.endsWith('"');
      const address = String.fromCharCode(65 + column) + m[1];
      cells.set(address, exact ? { text: trimmed.slice(1, -1), exact } : { text: trimmed, exact });
    });
  }
  return cells;
}

// Every cell that the workbook or the hand-worked file fills and the two disagree on, by address.
// A cell that the file does not give is expected empty; both sides are trimmed unless the file
// quotes the cell.
function differingCells(values, expected) {
  const place = (address) => {
    const [, column, row] = address.match(/^([A-Z]+)(\d+)$/);
    return [Number(row), column.length, column];
  };
  const addresses = [...new Set([...Object.keys(values), ...expected.keys()])].sort((a, b) => {
    const [p, q] = [place(a), place(b)];
    return p[0] - q[0] || p[1] - q[1] || p[2].localeCompare(q[2]);
  });
  const differences = [];
  for (const address of addresses) {
    const want = expected.get(address) ?? { text: '', exact: false };
    const got = values[address] === undefined ? '' : fromPython(values[address]);
    if ((want.exact ? got : got.trim()) !== want.text)
      differences.push(`${address}: file ${JSON.stringify(got)}, ` +
                       `worked out ${JSON.stringify(want.text)}`);
  }
  return differences;
}

// Column A from row 3 down to the first empty cell: the day rows' day numbers.
function dayColumn(values) {
  const days = [];
  for (let row = 3; values[`A${row}`] !== undefined && values[`A${row}`] !== 'None'; ++row)
    days.push(values[`A${row}`]);
  return days;
}

// Starts ravk on a demo database dated `today` (the real date when not given), logs the
// administrator in and evaluates March 2024 of Veselý Jiří with "Jen výsledky" as `results` says
// ("Jen příchod odchod" stays off). Returns the program and the attendance page.
async function evaluateVesely(t, { today, results }) {
  const app = await startApp(t, { today });
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  await firstLogIn(page, 'admin', 'Jaro-2026');
  await navigating(page, () => page.click('#Dochazka'));
  assert.equal(await pageName(page), 'iwDochazka');
  await page.setChecked('#JenVysledky', results);
  assert.ok(!(await page.isChecked('#JenPrichodOdchod')));
  await choose(page, 'iwRok', '2024');
  // The month selector posts nothing of its own; the next choice takes it along.
  await page.selectOption('#iwMesic', { label: 'březen' });
  await choose(page, 'iwGroups', 'Kancelář');
  // Choosing the person evaluates the month.
  await choose(page, 'iwPerson', 'Veselý Jiří');
  return { app, page };
}

test('downloads of March 2024 read back and open in LibreOffice', async (t) => {
  const { app, page } = await evaluateVesely(t, { results: false });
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

  // LibreOffice's first start on a fresh profile takes 15 s on a quiet machine and over 90 s
  // beside a full parallel run on a busy one; the bound only guards against a hang.
  await run('soffice', ['--headless', `-env:UserInstallation=file://${app.dir}/lo`,
                        '--convert-to', 'pdf', '--outdir', app.dir, office.path],
            { timeout: 300000 });
  assert.ok((await stat(join(app.dir, 'office.pdf'))).size > 0);

  await choose(page, 'iwGroups', 'Výroba');
  await choose(page, 'iwPerson', 'Šťastný Michal');
  const first = await cells((await download(page, app.dir, 'shift1.xlsx')).path);
  assert.equal(first.A1, "'Stastny'");
  assert.ok(dayColumn(first).length > 0);
  const second = await cells((await download(page, app.dir, 'shift2.xlsx')).path);
  assert.deepEqual(second, first);
});

test('the download of March 2024 of Veselý Jiří matches the hand-worked file cell for cell',
     async (t) => {
  const expected = await handWorked('export-106-2024-03.txt');
  const { app, page } = await evaluateVesely(t, { today: '2024-04-15', results: true });
  const values = await cells((await download(page, app.dir, 'golden.xlsx')).path);
  // Every differing cell is listed, so that one run shows them all.
  assert.deepEqual(differingCells(values, expected), []);
});
