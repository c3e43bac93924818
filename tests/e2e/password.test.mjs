// Changing the password in the browser: on the first login, whose password is the user's name,
// and from the welcome page's menu.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  launchBrowser, logIn, navigating, openWindow, pageName, setPassword, startApp, text,
} from './fixture.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser?.close());

test('refuses entries that differ, writes equal ones; only the new password logs in', async (t) => {
  const app = await startApp(t);
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  await logIn(page, 'admin', 'admin');
  assert.equal(await pageName(page), 'fiwZmenaHesla');
  assert.equal(await page.locator('#lAuth').count(), 0, 'no complaint before an entry');

  await setPassword(page, 'Jaro-2025', 'Jaro-2026');
  assert.equal(await pageName(page), 'fiwZmenaHesla');
  assert.equal(await text(page, 'lAuth'), 'Hesla se neshodují, opakujte zadání znovu');

  await setPassword(page, 'Jaro-2025');
  assert.equal(await pageName(page), 'fLogin', 'a new password is followed by a login');

  const attempts = [
    { password: 'admin', page: 'fLogin', what: 'the old password' },
    { password: 'Jaro-2026', page: 'fLogin', what: 'the second of the differing entries' },
    { password: 'Jaro-2025', page: 'fWelcome', what: 'the new password' },
  ];
  for (const c of attempts) {
    await logIn(page, 'admin', c.password);
    assert.equal(await pageName(page), c.page, c.what);
  }
  assert.equal(await text(page, 'cLname'), 'admin');
  assert.match(await page.locator('main').innerText(), /Je přihlášen uživatel:\s+admin/);

  // The menu leads to the password page again, and the next change counts as well.
  await navigating(page, () => page.getByText('Změna hesla').click());
  assert.equal(await pageName(page), 'fiwZmenaHesla');
  await setPassword(page, 'Leto-2025');
  await logIn(page, 'admin', 'Jaro-2025');
  assert.equal(await pageName(page), 'fLogin', 'the password of the first change is gone');
  await logIn(page, 'admin', 'Leto-2025');
  assert.equal(await pageName(page), 'fWelcome');
});

test('Enter in either entry acts as "Nastav"', async (t) => {
  const app = await startApp(t);
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  await logIn(page, 'mistr', 'mistr');
  assert.equal(await pageName(page), 'fiwZmenaHesla');

  await page.fill('#edPassword', 'Zima-2025');
  await page.fill('#edPassword2', 'Zima-2026');
  await navigating(page, () => page.press('#edPassword', 'Enter'));
  assert.equal(await pageName(page), 'fiwZmenaHesla');
  assert.equal(await text(page, 'lAuth'), 'Hesla se neshodují, opakujte zadání znovu');
  assert.ok(!(await page.content()).includes('Zima-202'), 'the typed entries are not sent back');

  await page.fill('#edPassword', 'Zima-2025');
  await page.fill('#edPassword2', 'Zima-2025');
  await navigating(page, () => page.press('#edPassword2', 'Enter'));
  assert.equal(await pageName(page), 'fLogin', 'the password was written');
  await logIn(page, 'mistr', 'Zima-2025');
  assert.equal(await pageName(page), 'fWelcome');
});
