// The one data module in the browser: a second browser cannot have it while the first browser's
// session holds it, and gets it once that session has expired.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';

import { launchBrowser, logIn, openWindow, pageName, startApp } from './fixture.mjs';

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser?.close());

test('a second browser gets the pool message while the first holds the data module, ' +
     'and gets in once the first session has expired', async (t) => {
  // Short, yet well above what a heavily loaded machine takes for the few steps between two
  // requests of the first window (up to 4 seconds seen).
  const timeoutSeconds = 10;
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
  assert.equal(refused.status(), 500);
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
