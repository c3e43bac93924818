// The attendance page in the browser. Before the program starts, a person without punches joins
// the unassigned persons of the demo firm and is given, on the last day of the previous month, an
// arrival at 16:00 with a note and a departure at 23:59:55: the two pair within the month, the
// note shows as written, the check boxes choose the rows and the arrows move between months.
import assert from 'node:assert/strict';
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

// The last day of the previous month as a day number, as REGISTER keeps its times.
const lastDay =
  "datediff(day from date '1899-12-30' to current_date - extract(day from current_date))";
const note = '<b>x</b> & "y"';
const rows = [
  "insert into PERSON (GID, PS, PR, JM, TI, PID, LGVALID) values (904, 2, 'Zkouška', 'Půlnoc', '', '9904', 1)",
  `insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, POZNAMKA) values (gen_id(REGISTER_GEN, 1), ${lastDay} + 16e0/24, 904, 1, 1, 0, 0, '${note}')`,
  `insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) values (gen_id(REGISTER_GEN, 1), ${lastDay} + 86395e0/86400, 904, 1, 2, 0, 0)`,
];

const monthNames = ['leden', 'únor', 'březen', 'duben', 'květen', 'červen', 'červenec', 'srpen',
                    'září', 'říjen', 'listopad', 'prosinec'];

async function grid(page) {
  return page.locator('#iwGR tbody tr').evaluateAll(
    (trs) => trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent)));
}

// Chooses the entry of a selector whose text begins with `text`; the change posts the page.
async function choose(page, id, text) {
  const value = await page.locator(`#${id} option`).evaluateAll(
    (options, text) => options.find((o) => o.textContent.startsWith(text))?.value, text);
  assert.ok(value !== undefined, `${id} offers ${text}`);
  await navigating(page, () => page.selectOption(`#${id}`, value));
}

async function selectedText(page, id) {
  return page.locator(`#${id} option:checked`).textContent();
}

test('a month of the attendance page: pairing at the month end, filters, arrows', async (t) => {
  const app = await startApp(t, { sql: rows });
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  await firstLogIn(page, 'admin', 'Jaro-2026');
  await navigating(page, () => page.click('#Dochazka'));
  assert.equal(await pageName(page), 'iwDochazka');

  const today = new Date();
  const previous = new Date(today.getFullYear(), today.getMonth(), 0); // its last day
  const days = previous.getDate();
  assert.equal(await selectedText(page, 'iwMesic'), monthNames[today.getMonth()]);

  await choose(page, 'iwGroups', 'NEZAŘAZENÍ');
  await choose(page, 'iwPerson', 'Zkouška Půlnoc');
  assert.equal((await page.locator('#lbPersonal').textContent()).trim(), 'Zkouška Půlnoc');
  assert.match(await page.locator('#iwInfo').textContent(), /^\d+ ms$/);

  await navigating(page, () => page.click('#iwLeft'));
  assert.equal(await selectedText(page, 'iwMesic'), monthNames[previous.getMonth()]);
  let shown = await grid(page);
  // "Jen výsledky": one row a day; the last day's total pairs 16:00 with 23:59(:55).
  assert.equal(shown.length, days);
  const total = shown[days - 1];
  assert.equal(total[0], String(days));
  assert.deepEqual(total.slice(2, 5), ['16:00', '23:59', '07:59']);

  // Every row: the two punches join the month, the note as it was written.
  await page.uncheck('#JenVysledky');
  assert.equal((await grid(page)).length, days, 'a check box alone changes nothing');
  await navigating(page, () => page.click('#bSTart'));
  shown = await grid(page);
  assert.equal(shown.length, days + 2);
  const arrival = shown.find((r) => r[2] === '16:00' && r[13] === '16:00');
  assert.ok(arrival, 'the arrival row');
  assert.equal(arrival[15], note);

  await navigating(page, () => page.click('#iwRight'));
  assert.equal(await selectedText(page, 'iwMesic'), monthNames[today.getMonth()]);
  const now = await grid(page);
  assert.equal(now.at(-1)[0],
               String(new Date(today.getFullYear(), today.getMonth() + 1, 0).getDate()));
});
