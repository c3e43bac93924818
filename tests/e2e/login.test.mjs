// The login page in the browser, against a fresh demo database whose users all have their name
// for a password.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  launchBrowser, logIn, navigating, openWindow, pageName, startApp, text,
} from './fixture.mjs';

const failedLogin = 'Spatne zadany login/password';

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser?.close());

test('refuses wrong logins; Enter with the right password forces a new one', async (t) => {
  const app = await startApp(t);
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  assert.equal(await pageName(page), 'fLogin');
  assert.equal(await page.locator('#iwLog').textContent(), 'Docházkový systém dorvan ');

  const wrong = [
    { what: 'a wrong password', name: 'recepce', password: 'Recepce' },
    { what: 'an unknown user', name: 'nikdo', password: 'nikdo' },
    { what: 'an empty password', name: 'recepce', password: '' },
    { what: 'a user whose validity has ended', name: 'stazista', password: 'stazista' },
  ];
  for (const c of wrong) {
    const response = await logIn(page, c.name, c.password);
    assert.equal(response.status(), 200, c.what);
    assert.equal(await pageName(page), 'fLogin', c.what);
    assert.equal(await text(page, 'iwLog'), failedLogin, c.what);
  }

  await page.fill('#iwLogin', 'recepce');
  await page.fill('#iwPassword', 'recepce');
  await navigating(page, () => page.press('#iwPassword', 'Enter'));
  assert.equal(await pageName(page), 'fiwZmenaHesla',
               'a password equal to the name must be changed first');
  await page.reload();
  assert.equal(await pageName(page), 'fiwZmenaHesla', 'the session stays on that page');
});

test('Enter in the name field logs in as the button does and never shows the password ' +
     'again', async (t) => {
  const app = await startApp(t);
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  await page.fill('#iwLogin', 'recepce');
  await page.fill('#iwPassword', 'spatne-heslo');
  await navigating(page, () => page.press('#iwLogin', 'Enter'));
  assert.equal(await pageName(page), 'fLogin');
  assert.equal(await text(page, 'iwLog'), failedLogin);
  assert.equal(await page.inputValue('#iwPassword'), '');
  assert.ok(!(await page.content()).includes('spatne-heslo'));

  await page.fill('#iwPassword', 'recepce');
  await navigating(page, () => page.press('#iwLogin', 'Enter'));
  assert.equal(await pageName(page), 'fiwZmenaHesla');
});
