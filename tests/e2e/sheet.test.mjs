// The golden month: the administrator evaluates Veselý Jiří of the office for March 2024 on a
// demo database dated 15 April 2024, and every cell of the grid, its text and its colours, is
// compared with the sheet worked out by hand in tests/data/sheet-106-2024-03.txt (a forgotten
// departure, a business trip that fills the working day, Good Friday and the short Fridays).
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, test } from 'node:test';

import {
  firstLogIn,
  launchBrowser,
  navigating,
  openWindow,
  pageName,
  startApp,
} from './fixture.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser?.close());

const colours = {
  grey: 'rgb(211, 211, 211)', red: 'rgb(255, 0, 0)', deeppink: 'rgb(255, 20, 147)',
  royalblue: 'rgb(65, 105, 225)', green: 'rgb(0, 128, 0)', maroon: 'rgb(128, 0, 0)',
};
const plain = { bg: 'rgba(0, 0, 0, 0)', color: 'rgb(0, 0, 0)', bold: false };
// The cells whose colours the sheet leaves open.
const openColumns = new Set([5, 9]);

// The styles of a row's 16 cells from its "~" line.
function styles(line) {
  const cells = Array.from({ length: 16 }, () => ({ ...plain }));
  for (const token of line.slice(1).trim().split(/\s+/)) {
    const [where, what] = token.split(':');
    const targets = where === 'all' ? cells : [cells[Number(where)]];
    const [property, value] = what.split('=');
    for (const cell of targets) cell[property] = property === 'bold' ? true : colours[value];
  }
  return cells;
}

// The sheet's grid rows, each with its cells trimmed and the styles of its "~" line.
async function sheet() {
  const text = await readFile(new URL('../data/sheet-106-2024-03.txt', import.meta.url), 'utf8');
  const rows = [];
  for (const line of text.split('\n')) {
    if (line.trim() === '' || line.startsWith('#')) continue;
    if (line.startsWith('~')) rows.at(-1).styles = styles(line);
    else rows.push({ cells: line.split('|').map((cell) => cell.trim()) });
  }
  return rows;
}

async function grid(page) {
  return page.locator('#iwGR tbody tr').evaluateAll((trs) => trs.map((tr) => ({
    cells: [...tr.querySelectorAll('td')].map((td) => td.textContent.trim()),
    styles: [...tr.querySelectorAll('td')].map((td) => {
      const style = getComputedStyle(td);
      return { bg: style.backgroundColor, color: style.color,
               bold: Number(style.fontWeight) >= 700 };
    }),
  })));
}

// Chooses the entry of a selector whose text begins with `text`; with `posts`, the change posts
// the page.
async function choose(page, id, text, posts = true) {
  const value = await page.locator(`#${id} option`).evaluateAll(
    (options, text) => options.find((o) => o.textContent.startsWith(text))?.value, text);
  assert.ok(value !== undefined, `${id} offers ${text}`);
  const select = () => page.selectOption(`#${id}`, value);
  await (posts ? navigating(page, select) : select());
}

test('March 2024 of Veselý Jiří matches the hand-made sheet cell for cell', async (t) => {
  const expected = await sheet();
  assert.ok(expected.every((row) => row.cells.length === 16 && row.styles),
            'the sheet has 16 cells and a style line a row');

  const app = await startApp(t, { today: '2024-04-15' });
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  await firstLogIn(page, 'admin', 'Jaro-2026');
  await navigating(page, () => page.click('#Dochazka'));
  assert.equal(await pageName(page), 'iwDochazka');

  await choose(page, 'iwRok', '2024');
  await choose(page, 'iwGroups', 'Kancelář');
  await choose(page, 'iwPerson', 'Veselý Jiří');
  await choose(page, 'iwMesic', 'březen', false);
  assert.ok(await page.isChecked('#JenVysledky'));
  assert.ok(!(await page.isChecked('#JenPrichodOdchod')));
  await navigating(page, () => page.click('#bSTart'));
  assert.equal((await page.locator('#lbPersonal').textContent()).trim(), 'Veselý Jiří');

  // Every differing cell is listed, so that one run shows them all.
  const shown = await grid(page);
  const differences = [];
  for (let r = 0; r < Math.max(shown.length, expected.length); ++r) {
    const where = (c) => `row ${r + 1} (day ${(expected[r] ?? shown[r]).cells[0]}) column ${c}`;
    for (let c = 0; c < 16; ++c) {
      const [got, want] = [shown[r]?.cells[c], expected[r]?.cells[c]];
      if (got !== want)
        differences.push(
          `${where(c)}: shown ${JSON.stringify(got)}, expected ${JSON.stringify(want)}`);
      if (openColumns.has(c) || !shown[r] || !expected[r]) continue;
      for (const property of ['bg', 'color', 'bold'])
        if (shown[r].styles[c][property] !== expected[r].styles[c][property])
          differences.push(`${where(c)} ${property}: shown ${shown[r].styles[c][property]}, ` +
                           `expected ${expected[r].styles[c][property]}`);
    }
  }
  assert.deepEqual(differences, []);
});
