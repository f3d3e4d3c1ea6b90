// The rail, the places, the More menu and the pane layout of the workspace, on the mock core in
// headless Chromium. Every wait polls the page for a state, with a limit.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  WORKSPACE_KEY as KEY, libraryRecord, libraryStorage, openFromLibrary, shellPagesSuite, workspacePage as openWorkspace,
} from '../support/shell-page.mjs';

const suite = shellPagesSuite();
const workspacePage = (options) => openWorkspace(suite.pages, options);

const placeState = (page) => page.evaluate(() => ({
  active: [...document.querySelectorAll('.tab.active')].map((t) => t.dataset.tab),
  selected: [...document.querySelectorAll('.tab[aria-selected="true"]')].map((t) => t.dataset.tab),
  panels: [...document.querySelectorAll('.tab-panel.active')].map((p) => p.dataset.panel),
  heading: document.querySelector('#paneHeading .pane-heading-text').textContent,
  chip: document.querySelector('#paneHeading .pane-chip svg')?.getAttribute('class'),
  folded: document.getElementById('workspace').classList.contains('pane-folded'),
  expanded: document.querySelector('.tab[data-tab="counts"]').getAttribute('aria-expanded'),
  more: document.getElementById('moreBtn').classList.contains('active'),
}));

// Presses a key and tells whether the page took it (its default prevented).
async function pressTaken(page, key) {
  await page.evaluate(() => {
    window.__taken = null;
    const seen = (event) => {
      if (['Control', 'Meta', 'Alt', 'Shift'].includes(event.key)) return;
      window.__taken = event.defaultPrevented;
      event.preventDefault(); // keep the browser's own shortcuts out of the test
      window.removeEventListener('keydown', seen);
    };
    window.addEventListener('keydown', seen);
  });
  await page.keyboard.press(key);
  return page.evaluate(() => window.__taken);
}

test('a place opens with its marks, title, icon and tip; the active one folds the pane', async () => {
  const page = await workspacePage({
    storage: { vt_doriv_explanations_v1: '{}', vt_doriv_explanations_seen_v1: '1' },
  });
  assert.deepEqual(await placeState(page), {
    active: ['counts'], selected: ['counts'], panels: ['counts'], heading: 'Counts', chip: 'bi bi-grid-3x3-gap',
    folded: false, expanded: 'true', more: false,
  });
  // Tips are off until asked for, and the earlier keys are gone.
  assert.deepEqual(await page.evaluate(() => ({
    lede: document.getElementById('paneLede').hidden,
    old: [localStorage.getItem('vt_doriv_explanations_v1'), localStorage.getItem('vt_doriv_explanations_seen_v1')],
    tipOff: document.querySelector('.tab-panel[data-panel="counts"]').classList.contains('tip-off'),
  })), { lede: true, old: [null, null], tipOff: true });

  await page.click('#explainToggle');
  assert.deepEqual(await page.evaluate(() => ({
    blocks: [...document.querySelectorAll('#paneLede .pane-note-text > div')].map((d) => [...d.children].map((c) => c.localName)),
    items: [...document.querySelectorAll('#paneLede li')].map((li) => li.textContent),
    pressed: document.getElementById('explainToggle').getAttribute('aria-pressed'),
    title: document.getElementById('explainToggle').title,
    stored: JSON.parse(localStorage.getItem('vt_doriv_tips_v2')),
  })), {
    blocks: [['p'], ['p', 'ul']],
    items: [
      'every citation matched to its reference, and each reference checked for existence and retraction',
      'every table and figure matched to its mention in the text',
      'every author matched to an affiliation',
    ],
    pressed: 'true',
    title: 'Put this tip away',
    stored: { places: { counts: { state: 'on' } } },
  });
  await page.waitForFunction(() => !document.getElementById('paneLede').hidden);

  // Another place: its tip is off, so the tip hides; "Got it" on counts later turns it off for good.
  await page.click('.tab[data-tab="guidelines"]');
  let seen = await placeState(page);
  assert.deepEqual([seen.active, seen.panels, seen.heading, seen.chip], [['guidelines'], ['guidelines'], 'Guidelines', 'bi bi-clipboard-check']);
  assert.equal(await page.evaluate(() => document.getElementById('paneLede').hidden), true);
  await page.click('.tab[data-tab="counts"]');
  await page.click('#paneLede .pane-note-ok');
  await page.waitForFunction(() => document.getElementById('paneLede').hidden);
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('vt_doriv_tips_v2'))), { places: { counts: { state: 'off' } } });

  // Folding: the active place's button folds, a second click unfolds; so does its shortcut.
  await page.click('.tab[data-tab="counts"]');
  seen = await placeState(page);
  assert.deepEqual([seen.folded, seen.expanded], [true, 'false']);
  await page.click('.tab[data-tab="counts"]');
  assert.equal((await placeState(page)).folded, false);
  await page.click('.tab[data-tab="counts"]');
  assert.equal(await pressTaken(page, 'Control+Digit1'), true);
  assert.equal((await placeState(page)).folded, false);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('shortcut for a hidden place is left to the browser', async () => {
  const page = await suite.pages.open({ storage: libraryStorage(libraryRecord(KEY)) });
  assert.equal(await pressTaken(page, 'Control+Digit2'), false, 'no place shortcuts on the library screen');
  await openFromLibrary(page, KEY);
  // [key, taken, active place after]
  const presses = [
    ['Control+Digit2', true, 'guidelines'],
    ['Meta+Digit3', true, 'comment'],
    ['Control+Alt+Digit1', false, 'comment'],
    ['Control+Shift+Digit1', false, 'comment'],
    ['Control+Digit9', false, 'comment'],
    ['Control+Digit7', true, 'chat'],
  ];
  for (const [key, taken, active] of presses) {
    assert.equal(await pressTaken(page, key), taken, key);
    assert.deepEqual((await placeState(page)).active, [active], key);
  }
  assert.equal(await page.evaluate(() => document.activeElement.id), 'chatInput', 'the chat takes the focus');
  assert.equal(await page.evaluate(() => document.getElementById('moreBtn').classList.contains('active')), true);

  // Switching similar publications off hides its place: Ctrl+5 goes to the browser. Switching the
  // open chat off opens the counts.
  await page.evaluate(() => window.__vtShell.views.host.setEnabled('similar-publications', false));
  assert.equal(await page.evaluate(() => document.querySelector('.tab[data-tab="similar"]').hidden), true);
  assert.equal(await pressTaken(page, 'Control+Digit5'), false);
  assert.deepEqual((await placeState(page)).active, ['chat']);
  await page.evaluate(() => window.__vtShell.views.host.setEnabled('chat', false));
  assert.deepEqual((await placeState(page)).active, ['counts']);
  assert.equal(await pressTaken(page, 'Control+Digit7'), false);

  // A rule before a hidden rail item goes with it.
  await page.evaluate(() => window.__vtShell.views.host.setEnabled('comments', false));
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.rail-rule')].map((r) => r.hidden)), [true, false]);
  await page.close();
});

test('rail tooltips replace the titles', async () => {
  const page = await suite.pages.open();
  const tips = await page.evaluate(() => [...document.querySelectorAll('.rail-item')].map((item) => [
    item.dataset.tab ?? item.id, item.getAttribute('title'), item.dataset.tip?.split(':')[0] ?? null,
    item.dataset.tipDelay ?? null, item.dataset.tipSide ?? null,
  ]));
  assert.deepEqual(tips, [
    ['counts', null, 'Counts (Ctrl+1)', '1000', 'left'],
    ['guidelines', null, 'Guidelines (Ctrl+2)', '1000', 'left'],
    ['comment', null, 'Comment (Ctrl+3)', '1000', 'left'],
    ['review', null, 'AI review (Ctrl+4)', '1000', 'left'],
    ['moreBtn', null, 'More', '1000', 'left'],
    ['checksToolsBtn', null, 'Customize', '1000', 'left'],
  ]);
  await page.close();
});

test('the More menu: focus, wrapping, Escape and Tab, separators and its place', async () => {
  const page = await workspacePage({ reducedMotion: 'reduce' });
  await page.keyboard.press('Control+Digit7');
  await page.click('#moreBtn');
  const menu = () => page.evaluate(() => {
    const m = document.getElementById('moreMenu');
    const b = document.getElementById('moreBtn').getBoundingClientRect();
    return {
      hidden: m.hidden,
      expanded: document.getElementById('moreBtn').getAttribute('aria-expanded'),
      focus: document.activeElement.dataset.tab ?? document.activeElement.id,
      seps: [...m.querySelectorAll('.more-sep')].map((s) => s.hidden),
      right: m.style.right === `${Math.max(8, innerWidth - b.left + 10)}px`,
      top: m.style.top === `${Math.max(8, Math.min(b.top, innerHeight - m.offsetHeight - 8))}px`,
      keys: [...m.querySelectorAll('kbd')].map((k) => k.textContent),
    };
  });
  // Journal styles start switched off, so the first separator has nothing before it.
  assert.deepEqual(await menu(), {
    hidden: false, expanded: 'true', focus: 'chat', seps: [true, false, false], right: true, top: true,
    keys: ['Ctrl+5', 'Ctrl+6', 'Ctrl+7', 'Ctrl+8'],
  });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal((await menu()).focus, 'issuesReportBtn', 'the Reports entry shows in the workspace');
  await page.keyboard.press('ArrowDown');
  assert.equal((await menu()).focus, 'similar', 'ArrowDown on the last entry wraps to the first');
  await page.keyboard.press('Escape');
  assert.deepEqual([(await menu()).hidden, (await menu()).focus], [true, 'moreBtn']);

  await page.keyboard.press('ArrowUp');
  assert.equal((await menu()).hidden, false, 'ArrowUp on the button opens the menu');
  await page.keyboard.press('Tab');
  const afterTab = await menu();
  assert.equal(afterTab.hidden, true);
  assert.notEqual(afterTab.focus, 'moreBtn');

  // With both groups around a separator empty of visible entries, it hides.
  await page.evaluate(() => {
    window.__vtShell.views.host.setEnabled('similar-publications', false);
    window.__vtShell.views.host.setEnabled('numbers', false);
  });
  await page.click('#moreBtn');
  assert.deepEqual((await menu()).seps, [true, true, false]);
  await page.click('.more-item[data-tab="questions"]');
  assert.equal((await menu()).hidden, true);
  assert.deepEqual((await placeState(page)).active, ['questions']);
  await page.close();
});

test('the resizers stop at 170 px and at the workspace width less 380 px', async () => {
  const page = await workspacePage();
  const drag = async (side, toX) => {
    const box = await page.locator(`.resizer[data-resize="${side}"]`).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(toX, box.y + 100, { steps: 4 });
    const during = await page.evaluate(() => [document.body.style.cursor, document.querySelector('.resizer.dragging') !== null]);
    await page.mouse.up();
    return during;
  };
  const widths = () => page.evaluate(() => {
    const ws = document.getElementById('workspace');
    return { left: ws.style.getPropertyValue('--left-w'), right: ws.style.getPropertyValue('--right-w'), width: ws.getBoundingClientRect().width };
  });
  assert.deepEqual(await drag('left', -50), ['col-resize', true]);
  assert.equal((await widths()).left, '170px');
  await drag('left', 5000);
  let seen = await widths();
  assert.equal(seen.left, `${Math.round(seen.width - 380)}px`);
  await drag('right', 5000);
  assert.equal((await widths()).right, '170px');
  await drag('right', -50);
  seen = await widths();
  assert.equal(seen.right, `${Math.round(seen.width - 380)}px`);
  assert.deepEqual(await page.evaluate(() => [document.body.style.cursor, document.querySelector('.resizer.dragging')]), ['', null]);
  await page.close();
});

test('the centre bar: compact in the workspace, tight when the open find bar leaves no room; where the Library button sits', async () => {
  const page = await workspacePage();
  const bar = () => page.evaluate(() => {
    const b = document.querySelector('.center-bar');
    return {
      compact: b.classList.contains('is-compact'),
      tight: b.classList.contains('is-tight'),
      find: document.getElementById('findToggle').hidden,
      library: document.getElementById('newBtn').parentElement.className,
      toggle: document.getElementById('tocToggle').parentElement.id || document.getElementById('tocToggle').parentElement.className,
    };
  });
  assert.deepEqual(await bar(), { compact: true, tight: false, find: false, library: 'pane-bar left-bar', toggle: 'tocTitleRow' });
  // The contents tucked away: the toggle leads the bar's left group, the Library button follows it.
  await page.evaluate(() => document.getElementById('workspace').classList.add('toc-tucked'));
  await page.waitForFunction(() => document.getElementById('newBtn').parentElement.classList.contains('center-left'));
  assert.deepEqual(await page.evaluate(() => [...document.querySelector('.center-left').children].map((c) => c.id)), ['tocToggle', 'newBtn']);
  await page.evaluate(() => document.getElementById('workspace').classList.replace('toc-tucked', 'toc-collapsed'));
  await page.waitForFunction(() => document.getElementById('tocToggle').parentElement.id === 'tocTitleRow');
  assert.deepEqual(await page.evaluate(() => [...document.querySelector('.center-left').children].map((c) => c.id)), ['newBtn']);

  // Ctrl+F opens find; in a narrow window the open find bar makes the bar tight.
  await page.setViewportSize({ width: 900, height: 800 });
  await page.keyboard.press('Control+KeyF');
  assert.deepEqual(await page.evaluate(() => [
    document.getElementById('findBar').classList.contains('is-open'), document.activeElement.id,
  ]), [true, 'findInput']);
  await page.waitForFunction(() => document.querySelector('.center-bar').classList.contains('is-tight'));
  await page.keyboard.press('Escape');
  await page.setViewportSize({ width: 1380, height: 900 });
  await page.waitForFunction(() => !document.querySelector('.center-bar').classList.contains('is-tight'));

  // Back in the library the find toggle goes, and Ctrl+F is the browser's again.
  await page.click('#newBtn');
  assert.equal((await bar()).find, true);
  assert.equal(await pressTaken(page, 'Control+KeyF'), false);
  await page.close();
});

test('under reduced motion a place switch and the tip change at once', async () => {
  const page = await workspacePage({ reducedMotion: 'reduce', storage: { vt_doriv_tips_v2: '{"places":{"review":{"state":"on"}}}' } });
  await page.click('.tab[data-tab="review"]');
  await page.waitForFunction(() => !document.getElementById('paneLede').hidden);
  assert.deepEqual(await page.evaluate(() => ({
    animations: document.getAnimations().length,
    lede: document.getElementById('paneLede').hidden,
  })), { animations: 0, lede: false });
  // A spinner, a modal's entrance and a hint start nothing that moves; the hint is a colour change.
  assert.deepEqual(await page.evaluate(() => {
    const box = document.createElement('div');
    box.innerHTML = '<span class="chat-spinner"></span><div class="modal-backdrop"></div><div class="report-modal"></div>' +
      '<button class="explain-toggle is-hinting"></button>';
    document.body.append(box);
    const moving = document.getAnimations().filter((a) => a.animationName !== 'vt-hint-tone');
    const hint = document.getAnimations().filter((a) => a.animationName === 'vt-hint-tone').length;
    box.remove();
    return { moving: moving.length, hint };
  }), { moving: 0, hint: 1 });
  await page.close();
  // With motion, the heading and the panel's children move in: counted as the switch starts
  // them, since a loaded machine may have finished them by a later look.
  const moving = await workspacePage();
  assert.ok(await moving.evaluate(() => {
    document.querySelector('.tab[data-tab="guidelines"]').click();
    return document.getAnimations().length;
  }) >= 2);
  await moving.close();
});
