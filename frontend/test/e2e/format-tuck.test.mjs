// The contents tucked away and floated, and the Format switch with its card, on the mock core.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shellPagesSuite, workspacePage } from '../support/shell-page.mjs';

const suite = shellPagesSuite();

const tuck = (page) => page.evaluate(() => {
  const ws = document.getElementById('workspace').classList;
  const toggle = document.getElementById('tocToggle');
  return {
    tucked: ws.contains('toc-tucked'),
    floating: ws.contains('toc-floating'),
    expanded: toggle.getAttribute('aria-expanded'),
    title: toggle.title,
    stored: localStorage.getItem('vt_doriv_toc_hidden_v1'),
  };
});

test('Ctrl+Alt+S hides the contents in a wide window and floats them in a narrow one', async () => {
  const page = await workspacePage(suite.pages);
  assert.deepEqual(await tuck(page), { tucked: false, floating: false, expanded: 'true', title: 'Hide the contents (Ctrl+Alt+S)', stored: null });
  await page.keyboard.press('Control+Alt+KeyS');
  assert.deepEqual(await tuck(page), { tucked: true, floating: false, expanded: 'false', title: 'Show the contents (Ctrl+Alt+S)', stored: '1' });
  await page.keyboard.press('Control+Alt+Shift+KeyS');
  assert.equal((await tuck(page)).tucked, true, 'not with Shift');
  await page.keyboard.press('Control+Alt+KeyS');
  assert.deepEqual(await tuck(page), { tucked: false, floating: false, expanded: 'true', title: 'Hide the contents (Ctrl+Alt+S)', stored: '0' });

  await page.setViewportSize({ width: 1000, height: 800 });
  await page.waitForFunction(() => document.getElementById('workspace').classList.contains('toc-tucked'));
  await page.keyboard.press('Control+Alt+KeyS');
  assert.deepEqual(await tuck(page), { tucked: true, floating: true, expanded: 'true', title: 'Close the contents (Esc)', stored: '0' });
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('toc-item')), true, 'opened by the keyboard, the focus goes in');
  await page.keyboard.press('Escape');
  assert.equal((await tuck(page)).floating, false);
  await page.click('#tocToggle');
  assert.equal((await tuck(page)).floating, true);
  // Outside the contents, on the article's text: the tiles would open the results panel.
  const text = await page.locator('#articleView').boundingBox();
  await page.mouse.click(text.x + text.width / 2, text.y + text.height - 10);
  assert.equal((await tuck(page)).floating, false, 'a press outside closes them');
  await page.click('#tocToggle');
  await page.setViewportSize({ width: 1380, height: 900 });
  await page.waitForFunction(() => !document.getElementById('workspace').classList.contains('toc-tucked'));
  assert.equal((await tuck(page)).floating, false, 'crossing the threshold ends floating');
  await page.close();
});

const card = (page) => page.evaluate(() => {
  const el = document.getElementById('formatCard');
  return el.hidden ? null : [el.querySelector('.fmt-title').textContent, ...[...el.querySelectorAll('.fmt-name')].map((n) => n.textContent)];
});

test('the Format card: its texts, opening 350 ms after hover and at once on keyboard focus, closing 220 ms after leaving', async () => {
  const page = await workspacePage(suite.pages);
  await page.waitForFunction(() => !document.getElementById('formatBtn').hidden);
  assert.deepEqual(await page.evaluate(() => {
    const b = document.getElementById('formatBtn');
    return [b.getAttribute('aria-pressed'), b.getAttribute('aria-label'), b.classList.contains('is-pending')];
  }), ['true', 'Format: showing the formatted manuscript', false]);
  // The clock starts from the page's own time and is paused well ahead of it, so that no
  // delay between the two calls can have carried it past the pause.
  const now = await page.evaluate(() => Date.now());
  await page.clock.install({ time: now });
  await page.clock.pauseAt(now + 10_000);

  await page.hover('#formatBtn');
  await page.clock.runFor(349);
  assert.equal(await card(page), null);
  await page.clock.runFor(1);
  assert.deepEqual(await card(page), ['Formatted manuscript', 'Formatting applied']);
  assert.equal(await page.evaluate(() => Math.round(document.getElementById('formatCard').getBoundingClientRect().top
    - document.getElementById('formatBtn').getBoundingClientRect().bottom)), 8);
  await page.click('#formatBtn');
  assert.deepEqual(await card(page), ['Original PDF', 'Formatting applied'], 'a click switches and refreshes the open card');
  assert.equal(await page.getAttribute('#formatBtn', 'aria-pressed'), 'false');
  await page.mouse.move(700, 700);
  await page.clock.runFor(219);
  assert.notEqual(await card(page), null);
  await page.clock.runFor(1);
  assert.equal(await card(page), null);

  // pending, with the journal style on: the style row, never the report's; keyboard focus opens at once
  await page.evaluate(() => {
    const { views, state } = window.__vtShell;
    const on = views.host.isEnabled;
    views.host.isEnabled = (id) => id === 'journal-styles' || on(id);
    state.formatCard.draw({ hidden: false, shown: false, pending: true });
    const before = document.createElement('button');
    before.id = 'beforeFormat';
    document.getElementById('formatBtn').before(before);
    before.focus();
  });
  assert.deepEqual(await page.evaluate(() => {
    const b = document.getElementById('formatBtn');
    return [b.classList.contains('is-pending'), b.getAttribute('aria-busy'), b.querySelectorAll('.fmt-spinner').length];
  }), [true, 'true', 1]);
  await page.keyboard.press('Tab');
  assert.deepEqual(await card(page), ['Formatting the manuscript…', 'Journal style']);
  await page.keyboard.press('Escape');
  assert.equal(await card(page), null);
  await page.evaluate(() => window.__vtShell.state.formatCard.draw({ hidden: true, shown: false, pending: false }));
  assert.equal(await page.isHidden('#formatBtn'), true);
  assert.deepEqual(page.problems, []);
  await page.close();
});
