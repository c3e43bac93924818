// The one data module in the browser: a second browser cannot have it while the first browser's
// session holds it, and gets it once that session has expired; a session that nobody is logged in
// to does not keep it.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';

import {
  launchBrowser, logIn, navigating, openWindow, pageName, setPassword, startApp,
} from './fixture.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser?.close());

test('a second browser gets the pool message while the first holds the data module, ' +
     'and gets in once the first session has expired', async (t) => {
  // Short, yet far above what a heavily loaded machine takes for the few steps between two
  // requests of the first window (up to 4 seconds seen).
  const timeoutSeconds = 20;
  const app = await startApp(t, { sessionTimeout: timeoutSeconds });
  const first = await openWindow(t, browser);
  const second = await openWindow(t, browser);

  await first.goto(app.url);
  await logIn(first, 'recepce', 'recepce');
  assert.equal(await pageName(first), 'fiwZmenaHesla');

  await second.goto(app.url);
  assert.equal(await pageName(second), 'fLogin', 'the login page needs no data module');
  await first.reload();
  const refused = await logIn(second, 'admin', 'admin');
  assert.equal(refused.status(), 409, 'the pool\'s message is no failure of the server');
  assert.match(await second.content(), /There are no available objects in the pool/);
  await first.reload();
  assert.equal(await pageName(first), 'fiwZmenaHesla', 'the holder is not disturbed');
  await second.goto(app.url);
  assert.equal(await pageName(second), 'fLogin', 'the refused session stays on its page');

  // The first window makes no request from now on.
  await delay(timeoutSeconds * 1000 + 1000);
  await second.goto(app.url);
  await logIn(second, 'admin', 'admin');
  assert.equal(await pageName(second), 'fiwZmenaHesla');

  await first.reload();
  assert.equal(await pageName(first), 'fLogin', 'the expired session is gone');
});

test('a browser whose login failed, and one that logged out, leave the next browser free to ' +
     'log in at once', async (t) => {
  const app = await startApp(t);
  const failed = await openWindow(t, browser);
  await failed.goto(app.url);
  await logIn(failed, 'mistr', 'spatne');
  assert.equal(await pageName(failed), 'fLogin');

  const leaving = await openWindow(t, browser);
  await leaving.goto(app.url);
  await logIn(leaving, 'recepce', 'recepce');
  assert.equal(await pageName(leaving), 'fiwZmenaHesla', 'the failed login kept nothing');
  await setPassword(leaving, 'Jaro-2026');
  await logIn(leaving, 'recepce', 'Jaro-2026');
  assert.equal(await pageName(leaving), 'fWelcome');
  await navigating(leaving, () => leaving.getByText('Odhlášení').click());
  assert.equal(await pageName(leaving), 'fLogin');

  const next = await openWindow(t, browser);
  await next.goto(app.url);
  const response = await logIn(next, 'admin', 'admin');
  assert.equal(response.status(), 200);
  assert.equal(await pageName(next), 'fiwZmenaHesla', 'the logged-out session kept nothing');
});
