// The golden month: the administrator evaluates Veselý Jiří of the office for March 2024 on a demo
// database dated 15 April 2024, and every cell of the grid is compared with the sheet worked out
// by hand in tests/data/sheet-106-2024-03.txt (a forgotten departure, a business trip that fills
// the working day, Good Friday and the short Fridays).
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, test } from 'node:test';

import {
  launchBrowser, logIn, navigating, openWindow, pageName, setPassword, startApp,
} from './fixture.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser?.close());

// The sheet's grid rows: every line that is neither blank nor a comment, its cells trimmed.
async function sheet() {
  const text = await readFile(new URL('../data/sheet-106-2024-03.txt', import.meta.url), 'utf8');
  return text.split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => line.split('|').map((cell) => cell.trim()));
}

async function grid(page) {
  return page.locator('#iwGR tbody tr').evaluateAll((trs) => trs.map(
    (tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent.trim())));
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

test('March 2024 of Veselý Jiří matches the sheet worked out by hand, cell for cell', async (t) => {
  const expected = await sheet();
  assert.ok(expected.every((row) => row.length === 16), 'the sheet has 16 cells a row');

  const app = await startApp(t, { today: '2024-04-15' });
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  await logIn(page, 'admin', 'admin');
  await setPassword(page, 'Jaro-2026');
  await logIn(page, 'admin', 'Jaro-2026');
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
  for (let r = 0; r < Math.max(shown.length, expected.length); ++r)
    for (let c = 0; c < 16; ++c)
      if (shown[r]?.[c] !== expected[r]?.[c])
        differences.push(`row ${r + 1} (day ${expected[r]?.[0] ?? shown[r]?.[0]}) column ${c}: ` +
                         `shown ${JSON.stringify(shown[r]?.[c])}, ` +
                         `expected ${JSON.stringify(expected[r]?.[c])}`);
  assert.deepEqual(differences, []);
});
