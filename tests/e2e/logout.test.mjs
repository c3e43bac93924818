// Logging out in the browser: afterwards no page of the session is within reach, whether the
// browser goes back or posts the forms it showed before.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  firstLogIn,
  launchBrowser,
  logIn,
  navigating,
  openWindow,
  pageName,
  startApp,
  text,
} from './fixture.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser?.close());

// Posts a form into the window's session as the page of an earlier visit would have.
function repost(page, fields) {
  return navigating(page, () => page.evaluate((fields) => {
    const form = document.createElement('form');
    form.method = 'post';
    form.action = '/';
    for (const [name, value] of Object.entries(fields)) {
      const input = document.createElement('input');
      input.type = 'hidden';
      input.name = name;
      input.value = value;
      form.appendChild(input);
    }
    document.body.appendChild(form);
    form.submit();
  }, fields));
}

test('after logging out no page of the session can be reached', async (t) => {
  const app = await startApp(t);
  const page = await openWindow(t, browser);
  await page.goto(app.url);
  await firstLogIn(page, 'mistr', 'Podzim-2025');
  assert.equal(await pageName(page), 'fWelcome');
  assert.equal(await text(page, 'cLname'), 'mistr');
  const welcomeToken = await page.inputValue('input[name=token]');

  await navigating(page, () => page.getByText('Odhlášení').click());
  assert.equal(await pageName(page), 'fLogin');

  await page.goBack();
  assert.equal(await pageName(page), 'fLogin', 'going back shows the login page');
  assert.ok(!(await page.content()).includes('Je přihlášen uživatel'));

  const reposts = [
    { what: 'the welcome page\'s menu link', fields: { page: 'fWelcome', event: 'ZmenaHesla' } },
    { what: 'the welcome page\'s logout', fields: { page: 'fWelcome', event: 'Autorizace' } },
    { what: 'the menu link sent as the login page\'s',
      fields: { page: 'fLogin', event: 'ZmenaHesla' } },
    { what: 'the password page\'s button', fields: { page: 'fiwZmenaHesla', event: 'iwLogin',
                                                     edPassword: 'x', edPassword2: 'x' } },
  ];
  for (const c of reposts) {
    const response = await repost(page, { token: welcomeToken, ...c.fields });
    assert.equal(response.status(), 200, c.what);
    assert.equal(await pageName(page), 'fLogin', c.what);
  }

  // Nothing of that was written: the password is still the one set above.
  await logIn(page, 'mistr', 'Podzim-2025');
  assert.equal(await pageName(page), 'fWelcome');
});
