// What the browser tests stand on: ravk serving a fresh demo database on a free port of
// 127.0.0.1, Debian's Chromium, and the few steps every test takes on the pages.
// CTest gives the places of the programs: RAVK_BIN_DIR (ravk, ravkdemodb and czech.isl) and
// RAVK_SCHEMA (db/schema.sql).
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import { rmSync } from 'node:fs';
import { copyFile, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { promisify } from 'node:util';

import { chromium } from 'playwright-core';

const binDir = process.env.RAVK_BIN_DIR;
const schema = process.env.RAVK_SCHEMA;
if (!binDir || !schema)
  throw new Error('RAVK_BIN_DIR and RAVK_SCHEMA must name build/bin and db/schema.sql');

const run = promisify(execFile);

// How long the program may take to start, and to stop after SIGTERM before it is killed.
const startLimitMs = 60000;
const stopLimitMs = 10000;

function localDate(date) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

// Waits for the child to end, at most `ms`; true when it has ended.
async function exited(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null) return true;
  const ac = new AbortController();
  try {
    return await Promise.race([
      once(child, 'exit', { signal: ac.signal }).then(() => true),
      delay(ms, false, { signal: ac.signal }),
    ]);
  } finally {
    ac.abort();
  }
}

// The demo database of a day ("YYYY-MM-DD"), built once per test file and day and copied for each
// test, which is much faster than building it again. Removed when the test process ends.
const demoDatabases = new Map();
function demoTemplate(today) {
  if (!demoDatabases.has(today))
    demoDatabases.set(today, (async () => {
      const dir = await mkdtemp(join(tmpdir(), 'ravk-e2e-demo-'));
      process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
      const database = join(dir, 'demo.fdb');
      await run(join(binDir, 'ravkdemodb'), ['--schema', schema, '--today', today, database],
                { timeout: 60000 });
      return database;
    })());
  return demoDatabases.get(today);
}

// Copies the demo database into a new temporary folder, writes vk.ini beside it and starts ravk
// on a free port. `sessionTimeout` is in seconds; `sql` holds statements that isql-fb runs on the
// copy, in one transaction, before the program starts; `today` dates the demo database (its
// punches end that day), the real date when not given. The test's end stops the program (SIGTERM,
// then SIGKILL after a bounded wait), fails the test when SIGTERM did not end it cleanly, and
// removes the folder.
export async function startApp(
  t, { sessionTimeout = 120, sql = [], today = localDate(new Date()) } = {}) {
  const template = await demoTemplate(today);
  const dir = await mkdtemp(join(tmpdir(), 'ravk-e2e-'));
  const database = join(dir, 'demo.fdb');
  await copyFile(template, database);
  if (sql.length) {
    const script = join(dir, 'rows.sql');
    await writeFile(script, sql.map((s) => `${s};\n`).join('') + 'COMMIT;\n');
    await run('isql-fb', ['-q', '-b', '-ch', 'UTF8', '-user', 'SYSDBA', '-password', 'masterkey',
                          '-i', script, database], { timeout: 30000 });
  }
  await writeFile(
    join(dir, 'vk.ini'),
    `[INWEB]\nDBPATH=${database}\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n`,
  );

  const child = spawn(
    join(binDir, 'ravk'),
    ['--settings', dir, '--port', '0', '--bind', '127.0.0.1',
     '--session-timeout', String(sessionTimeout)],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let output = '';
  let spawnError = null;
  child.on('error', (e) => (spawnError = e));
  child.stdout.setEncoding('utf8').on('data', (s) => (output += s));
  child.stderr.setEncoding('utf8').on('data', (s) => (output += s));

  const stop = async () => {
    let clean = true;
    if (!spawnError && child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      if (!(await exited(child, stopLimitMs))) {
        clean = false;
        child.kill('SIGKILL');
        await exited(child, stopLimitMs);
      }
    }
    await rm(dir, { recursive: true, force: true });
    if (spawnError) throw spawnError;
    if (!clean || child.exitCode !== 0)
      throw new Error(`ravk did not stop cleanly on SIGTERM (exit ${child.exitCode}, ` +
                      `signal ${child.signalCode}); its output:\n${output}`);
  };
  t.after(stop);

  const serving = /serving on (http:\/\/127\.0\.0\.1:\d+\/)/;
  const deadline = Date.now() + startLimitMs;
  while (!serving.test(output)) {
    if (spawnError || child.exitCode !== null || child.signalCode !== null ||
        Date.now() > deadline)
      throw new Error(`ravk did not start (${spawnError ?? 'no address'}); its output:\n${output}`);
    await delay(50);
  }
  return { url: output.match(serving)[1], dir };
}

// Debian's Chromium, headless. Playwright gives every launch a fresh profile of its own (it
// passes --user-data-dir with a new temporary folder and removes it on close).
export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    timeout: 30000,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
}

// A new browser window with cookies of its own, closed when the test ends.
export async function openWindow(t, browser) {
  const context = await browser.newContext();
  context.setDefaultTimeout(10000);
  t.after(() => context.close());
  return context.newPage();
}

// Runs `action` and waits for the document that it makes the window load (a post answered with
// a redirect loads the page the redirect names). Returns that document's response.
export async function navigating(page, action) {
  const [response] = await Promise.all([page.waitForNavigation(), action()]);
  return response;
}

// The name of the page that the window shows, as its form posts it; null for a page without
// the application's form (the error page).
export async function pageName(page) {
  const field = page.locator('input[type=hidden][name=page]');
  return (await field.count()) ? field.inputValue() : null;
}

export async function text(page, id) {
  return page.locator(`#${id}`).innerText();
}

// Types the name and password on the login page and presses the login button.
export async function logIn(page, name, password) {
  await page.fill('#iwLogin', name);
  await page.fill('#iwPassword', password);
  return navigating(page, () => page.click('#iwButLog'));
}

// Types both entries on the password page and presses "Nastav".
export async function setPassword(page, first, second = first) {
  await page.fill('#edPassword', first);
  await page.fill('#edPassword2', second);
  return navigating(page, () => page.click('#iwLogin'));
}

// A demo user's first login: the password equal to the name leads to the password page, the new
// password is set and the user logs in with it.
export async function firstLogIn(page, name, password) {
  await logIn(page, name, name);
  await setPassword(page, password);
  return logIn(page, name, password);
}
