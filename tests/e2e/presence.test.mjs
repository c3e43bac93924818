// The presence and absence pages in the browser. Before the program starts, three persons join
// the demo firm with punches relative to the real clock, so that what the lists say of them does
// not depend on the hour: an office clerk who arrived an hour ago, a workshop hand who came and
// left, and one who has never punched. Then the look of these pages and of the attendance page:
// every grid draws its cells without padding and without space between them, the presence and
// absence titles are navy Verdana, their grids stand 20 pixels below the title bar, and no grid
// covers its page's title bar.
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

// Now as a day number, as REGISTER keeps its times.
const now = "datediff(millisecond from timestamp '1899-12-30 00:00' to localtimestamp) / 86400000e0";

// Office 10, workshop 11; terminal 1 "Vrátnice – hlavní vchod" with probes 1 arrival, 2 departure.
const rows = [
  "insert into PERSON (GID, PS, PR, JM, TI, PID, LGVALID) values (901, 10, 'Zkouška', 'Přítomná', '', '9901', 1)",
  "insert into PERSON (GID, PS, PR, JM, TI, PID, LGVALID) values (902, 11, 'Zkouška', 'Odešlý', '', '9902', 1)",
  "insert into PERSON (GID, PS, PR, JM, TI, PID, LGVALID) values (903, 11, 'Zkouška', 'Nováček', '', '9903', 1)",
  `insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) values (gen_id(REGISTER_GEN, 1), ${now} - 1e0/24, 901, 1, 1, 0, 0)`,
  `insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) values (gen_id(REGISTER_GEN, 1), ${now} - 3e0/24, 902, 1, 1, 0, 0)`,
  `insert into REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) values (gen_id(REGISTER_GEN, 1), ${now} - 1e0/24, 902, 1, 2, 0, 0)`,
];

// The office of the demo firm, by surname.
const office = ['Nováková', 'Dvořák', 'Černá', 'Procházka', 'Kučerová', 'Veselý', 'Horáková',
                'Němec', 'Marková', 'Pokorný'];

// The grid's rows, each as its five cells.
async function grid(page) {
  return page.locator('#iwHere tbody tr').evaluateAll(
    (trs) => trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent)));
}

async function open(page, link) {
  await navigating(page, () => page.click(`#${link}`));
  return grid(page);
}

const czechTime = /^\d{1,2}\.\d{1,2}\.\d{4} \d{1,2}:\d{2}:\d{2}$/;

for (const who of [
  { user: 'admin', seesOffice: true },
  { user: 'mistr', seesOffice: false },
]) {
  test(`presence and absence as ${who.user}`, async (t) => {
    const app = await startApp(t, { sql: rows });
    const page = await openWindow(t, browser);
    await page.goto(app.url);
    await firstLogIn(page, who.user, 'Jaro-2026');
    assert.equal(await pageName(page), 'fWelcome');

    const present = await open(page, 'TestPrit');
    assert.equal(await pageName(page), 'iwTestPritomnosti');
    const clerk = present.find((r) => r[0] === 'Zkouška' && r[1] === 'Přítomná');
    if (who.seesOffice) {
      assert.deepEqual(clerk.slice(0, 4), ['Zkouška', 'Přítomná', 'Vrátnice – hlavní vchod',
                                           'Příchod']);
      assert.match(clerk[4], czechTime);
    } else {
      assert.equal(clerk, undefined, 'the office is not the foreman\'s');
    }
    assert.ok(!present.some((r) => r[1] === 'Odešlý' || r[1] === 'Nováček'));
    const surnames = present.map((r) => r[0]);
    assert.deepEqual(surnames, [...surnames].sort((a, b) => a.localeCompare(b, 'cs')),
                     'by surname');

    const absent = await open(page, 'testNep');
    assert.equal(await pageName(page), 'fiwNepritomni');
    const left = absent.find((r) => r[1] === 'Odešlý');
    assert.deepEqual(left.slice(0, 4), ['Zkouška', 'Odešlý', 'Vrátnice – hlavní vchod', 'Odchod']);
    assert.match(left[4], czechTime);
    assert.deepEqual(absent.find((r) => r[1] === 'Nováček'),
                     ['Zkouška', 'Nováček', '', '', '']);
    assert.ok(!absent.some((r) => r[1] === 'Přítomná'));
    const officeAbsent = absent.filter((r) => office.includes(r[0]));
    if (who.seesOffice)
      assert.ok(officeAbsent.length > 0, 'some of the office are not in');
    else
      assert.deepEqual(officeAbsent, [], 'the foreman\'s list names no office person');
    // Everyone the user may see is in one list or the other, once.
    const names = [...present, ...absent].map((r) => `${r[0]} ${r[1]}`);
    assert.equal(new Set(names).size, names.length);
  });
}

const navy = 'rgb(0, 0, 128)';

// What the window shows of the title bar, its label and the grid: where they stand, the paddings
// of the grid's cells (each as its four sides) and the space between neighbouring cells, across
// and down.
async function measure(page, gridId) {
  return page.evaluate((gridId) => {
    const box = (element) => element.getBoundingClientRect();
    const grid = document.getElementById(gridId);
    const paddings = new Set();
    const gaps = new Set();
    const rows = [...grid.rows];
    rows.forEach((row, r) => {
      [...row.cells].forEach((cell, c) => {
        const style = getComputedStyle(cell);
        paddings.add([style.paddingTop, style.paddingRight, style.paddingBottom,
                      style.paddingLeft].join(' '));
        if (c > 0) gaps.add(Math.round(box(cell).left - box(row.cells[c - 1]).right));
      });
      if (r > 0) gaps.add(Math.round(box(row).top - box(rows[r - 1]).bottom));
    });
    const label = getComputedStyle(document.getElementById('lbPersonal'));
    return {
      barBottom: box(document.querySelector('.iw-titlebar')).bottom,
      gridTop: box(grid).top,
      cells: rows.reduce((n, row) => n + row.cells.length, 0),
      paddings: [...paddings],
      gaps: [...gaps],
      labelColour: label.color,
      labelFont: label.fontFamily,
    };
  }, gridId);
}

test('grids without padding or spacing; presence titles and grids in their places', async (t) => {
  const app = await startApp(t, { sql: rows });
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  await firstLogIn(page, 'admin', 'Jaro-2026');

  for (const c of [
    { link: 'TestPrit', page: 'iwTestPritomnosti', grid: 'iwHere', presence: true },
    { link: 'testNep', page: 'fiwNepritomni', grid: 'iwHere', presence: true },
    { link: 'Dochazka', page: 'iwDochazka', grid: 'iwGR', start: true },
  ]) {
    await navigating(page, () => page.click(`#${c.link}`));
    assert.equal(await pageName(page), c.page);
    if (c.start) await navigating(page, () => page.click('#bSTart'));
    const shown = await measure(page, c.grid);
    assert.ok(shown.cells >= 5, `${c.page}: the grid has a row to measure`);
    assert.deepEqual(shown.paddings, ['0px 0px 0px 0px'], `${c.page}: no cell padding`);
    assert.deepEqual(shown.gaps, [0], `${c.page}: no space between cells`);
    assert.equal(shown.labelColour, navy, `${c.page}: the title is navy`);
    assert.ok(shown.gridTop >= shown.barBottom, `${c.page}: the grid is below the title bar`);
    if (c.presence) {
      assert.match(shown.labelFont, /^"?Verdana"?,/, `${c.page}: the title is Verdana`);
      assert.ok(Math.abs(shown.gridTop - shown.barBottom - 20) < 0.5,
                `${c.page}: the grid stands 20 pixels below the title bar, not ` +
                `${shown.gridTop - shown.barBottom}`);
    }
  }
});
