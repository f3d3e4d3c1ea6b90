// The style sheet on the built page, read from computed styles: the zone tints, the rail and
// workspace grid at the breakpoints, print, and reduced motion.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shellPagesSuite, workspacePage as openWorkspace } from '../support/shell-page.mjs';

const suite = shellPagesSuite();

const workspacePage = () => openWorkspace(suite.pages);

test('a primary button takes the tint of its region', async () => {
  const page = await workspacePage();
  const fills = await page.evaluate(() => Object.fromEntries(['resultsBody', 'checksPluginList', 'issuesBody', 'counts', 'guidesBody'].map((id) => {
    const button = document.createElement('button');
    button.className = 'btn';
    document.getElementById(id).append(button);
    return [id, getComputedStyle(button).backgroundColor];
  })));
  assert.deepEqual(fills, {
    resultsBody: 'rgb(62, 113, 142)', // --blue
    checksPluginList: 'rgb(33, 107, 85)', // --green
    issuesBody: 'rgb(33, 107, 85)',
    counts: 'rgb(111, 96, 75)', // --accent
    guidesBody: 'rgb(111, 96, 75)',
  });
  await page.close();
});

test('narrow rail at 1180 px', async () => {
  const page = await workspacePage();
  const rail = () => page.evaluate(() => {
    const el = document.querySelector('.rail-item .rail-label');
    getComputedStyle(el).opacity; // starts the label's fade, which is then run to its end
    for (const a of el.getAnimations()) a.finish();
    const label = getComputedStyle(el);
    return [document.querySelector('.rail').getBoundingClientRect().width, label.position, label.opacity];
  });
  // [width, height, rail width, label placement]
  const sizes = [[1180, 800, 60, 'absolute'], [1181, 601, 84, 'static'], [1181, 600, 60, 'absolute'], [1380, 900, 84, 'static']];
  for (const [width, height, railWidth, position] of sizes) {
    await page.setViewportSize({ width, height });
    const [seen, where, opacity] = await rail();
    assert.deepEqual([seen, where], [railWidth, position], `${width} × ${height}`);
    if (position === 'absolute') assert.equal(opacity, '0', 'a narrow rail shows its labels only on hover');
  }
  await page.close();
});

test('the workspace grid: folded pane, collapsed, tucked and floating contents, one column', async () => {
  const page = await workspacePage();
  const layout = (classes) => page.evaluate((list) => {
    const ws = document.getElementById('workspace');
    ws.className = ['workspace', ...list].join(' ');
    const width = (sel) => {
      const el = ws.querySelector(sel);
      return getComputedStyle(el).display === 'none' ? null : Math.round(el.getBoundingClientRect().width);
    };
    return {
      left: width('.pane-left'), centre: width('.pane-center'), right: width('.pane-right'), rail: width('.rail'),
      resizers: [...ws.querySelectorAll('.resizer')].map((r) => getComputedStyle(r).display !== 'none'),
      total: Math.round(ws.getBoundingClientRect().width),
      floating: getComputedStyle(ws.querySelector('.pane-left')).position,
    };
  }, classes);
  const open = await layout([]);
  assert.equal(open.left + open.centre + open.right + open.rail + 2, open.total);
  const folded = await layout(['pane-folded', 'toc-collapsed']);
  assert.deepEqual([folded.centre, folded.right, folded.resizers], [folded.total - folded.rail, null, [false, false]]);
  const tucked = await layout(['toc-tucked']);
  assert.deepEqual([tucked.left, tucked.resizers, tucked.rail], [null, [false, true], 84]);
  assert.equal(tucked.centre + tucked.right + tucked.rail + 1, tucked.total);
  const floating = await layout(['toc-collapsed', 'toc-floating']);
  assert.deepEqual([floating.floating, floating.left, floating.centre], ['absolute', 264, floating.total - floating.right - floating.rail - 1]);
  await page.setViewportSize({ width: 800, height: 900 });
  const narrow = await layout([]);
  assert.deepEqual([narrow.centre, narrow.resizers], [narrow.total, [false, false]]);
  // The hidden attribute wins over any display rule.
  assert.equal(await page.evaluate(() => {
    const panel = document.querySelector('.tab-panel.active');
    panel.hidden = true;
    return getComputedStyle(panel).display;
  }), 'none');
  await page.close();
});

test('printing a report prints only the Reports window’s sheet', async () => {
  const page = await workspacePage();
  await page.evaluate(() => {
    document.getElementById('issuesModal').hidden = false;
    document.getElementById('issuesBody').innerHTML = '<article class="rp-sheet"><h2>Report</h2><p class="kept">Kept</p><p data-noexport>Left out</p></article>';
    document.body.classList.add('printing-report');
  });
  await page.emulateMedia({ media: 'print' });
  const shown = () => page.evaluate(() => Object.fromEntries(
    ['#app', '#issuesModal', '#issuesModal .report-head', '#issuesModal .rp-toolbar', '.rp-sheet', '.kept', '[data-noexport]', '#resultsPanel']
      .map((sel) => [sel, getComputedStyle(document.querySelector(sel)).display !== 'none']),
  ));
  assert.deepEqual(await shown(), {
    '#app': false, '#issuesModal': true, '#issuesModal .report-head': false, '#issuesModal .rp-toolbar': false,
    '.rp-sheet': true, '.kept': true, '[data-noexport]': false, '#resultsPanel': false,
  });
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('issuesModal')).position), 'static');
  // Without the mark the page prints as it is.
  await page.evaluate(() => document.body.classList.remove('printing-report'));
  assert.equal((await shown())['#app'], true);
  await page.close();
});

// Everything that would move: a modal and its page, a menu, the floating contents, a pending
// Format switch, a rising card, a spinner, the splash, and the resizer line and switch knob.
const MOVERS = ['#checksModal', '#checksBackdrop', '.cd-page', '.menu', '.pane-left', '#formatBtn::after', '#setupCard', '.chat-spinner', '.splash-bar > span'];
const SLIDERS = ['.resizer::after', '.switch-track::after'];

async function setInMotion(page) {
  await page.click('#checksToolsBtn');
  await page.click('.checks-row[data-plugin="tile-authors"] .checks-row-name');
  return page.evaluate(([movers, sliders]) => {
    document.getElementById('workspace').classList.add('toc-floating');
    const format = document.getElementById('formatBtn');
    format.hidden = false;
    format.classList.add('is-pending');
    document.body.insertAdjacentHTML('beforeend', '<div class="menu"></div><span class="chat-spinner"></span><label class="switch"><span class="switch-track"></span></label>');
    document.getElementById('setupCard').hidden = false;
    document.getElementById('splash').hidden = false;
    const style = (sel) => {
      const [element, part] = sel.split('::');
      return getComputedStyle(document.querySelector(element), part ? `::${part}` : null);
    };
    return {
      animations: movers.map((sel) => style(sel).animationName),
      transitions: sliders.map((sel) => style(sel).transitionProperty),
      running: document.getAnimations().filter((a) => a.playState === 'running' && a.effect.getTiming().iterations === Infinity)
        .map((a) => [a.animationName, a.effect.getTiming().duration]).sort(),
    };
  }, [MOVERS, SLIDERS]);
}

test('under reduced motion nothing animates but the splash bar, which only slows', async () => {
  const moving = await workspacePage();
  assert.deepEqual(await setInMotion(moving), {
    animations: ['vt-modal-in', 'vt-fade-in', 'vt-float-in', 'vt-pop-in', 'vt-float-in', 'vt-sheen', 'vt-rise-in', 'vt-spin', 'vt-splash-slide'],
    transitions: ['opacity', 'transform'],
    running: [['vt-breathe', 2600], ['vt-sheen', 1600], ['vt-spin', 700], ['vt-splash-slide', 1250]],
  });
  await moving.close();
  const still = await workspacePage();
  await still.emulateMedia({ reducedMotion: 'reduce' });
  assert.deepEqual(await setInMotion(still), {
    animations: ['none', 'none', 'none', 'none', 'none', 'none', 'none', 'none', 'vt-splash-slide'],
    transitions: ['none', 'none'],
    running: [['vt-splash-slide', 2200]],
  });
  await still.close();
});
