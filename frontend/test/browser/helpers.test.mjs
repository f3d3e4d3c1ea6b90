// The shared helpers that need a real page: motion, the confirmation dialog and the tooltip.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchChromium } from '../support/chromium.mjs';
import { harnessRoutes } from '../support/harness.mjs';
import { startServer } from '../support/static-server.mjs';

const BODY = `
<details id="d1" style="padding:10px;border:2px solid;overflow:auto">
  <summary style="display:block;height:20px">Own summary</summary>
  <div style="height:100px">content</div><p>more</p>
</details>
<details id="d2" data-no-anim><summary>Left alone</summary><div style="height:50px">c</div></details>
<details id="d3"><summary>own</summary><div><summary id="foreign">not its own</summary></div></details>
<div id="r1" style="padding:6px 0;margin:4px 0"><div style="height:60px">reveal</div></div>
<button id="top" data-tip="Top tip" data-tip-delay="0" style="position:fixed;left:300px;top:2px">Top</button>
<button id="mid" data-tip="Middle tip" data-tip-delay="0" style="position:fixed;left:300px;top:300px"><span id="midInner">Mid</span></button>
<button id="edge" data-tip="An edge tip long enough to need room" data-tip-delay="0" style="position:fixed;left:0;top:300px">E</button>
<button id="left" data-tip="A left tip" data-tip-side="left" data-tip-delay="0" style="position:fixed;right:10px;bottom:2px">L</button>
<button id="slow" data-tip="Slow tip" style="position:fixed;left:600px;top:300px">Slow</button>
<button id="kbd" data-tip="Keyboard tip" data-tip-delay="100000" style="position:fixed;left:700px;top:300px">K</button>
<div id="scroller" style="position:fixed;left:900px;top:300px;overflow:auto;height:50px;width:100px"><div style="height:500px"></div></div>
<div style="height:3000px"></div>`;

let server;
let browser;

before(async () => {
  server = await startServer(await harnessRoutes(BODY));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function harness({ reducedMotion = 'no-preference' } = {}) {
  const page = await browser.newPage();
  await page.emulateMedia({ reducedMotion });
  await page.goto(`${server.origin}/harness.html`);
  await page.waitForFunction(() => window.vt !== undefined);
  return page;
}

// Animations of an element: [target id or tag, duration, easing, direction, first and last keyframe].
const ANIMATIONS = `(el) => el.getAnimations({ subtree: true }).map((a) => {
  const t = a.effect.getTiming();
  const k = a.effect.getKeyframes().map(({ offset, computedOffset, easing, composite, ...rest }) => rest);
  return [a.effect.target.id || a.effect.target.localName, t.duration, t.easing, t.direction, k[0], k[k.length - 1]];
})`;

test('toggleDetails animates height and fades the content, one animation at a time', async () => {
  const page = await harness();
  const opening = await page.evaluate(async (animations) => {
    const list = eval(animations);
    const d = document.getElementById('d1');
    window.vt.toggleDetails(d, true);
    const during = { open: d.open, overflow: d.style.overflow, animations: list(d) };
    await d.getAnimations()[0].finished;
    await new Promise((r) => setTimeout(r, 0));
    return { during, end: { open: d.open, overflow: d.style.overflow, left: d.getAnimations({ subtree: true }).length } };
  }, ANIMATIONS);
  const full = parseFloat(opening.during.animations[0][5].height);
  assert.ok(full > 140, `full height ${full}`);
  assert.deepEqual(opening, {
    during: {
      open: true,
      overflow: 'hidden',
      animations: [
        ['d1', 260, 'cubic-bezier(0.2, 0.7, 0.2, 1)', 'normal', { height: '44px' }, { height: `${full}px` }],
        ['div', 260, 'ease', 'normal', { opacity: '0' }, { opacity: '1' }],
        ['p', 260, 'ease', 'normal', { opacity: '0' }, { opacity: '1' }],
      ],
    },
    end: { open: true, overflow: 'auto', left: 0 },
  });

  const closing = await page.evaluate(async (animations) => {
    const list = eval(animations);
    const d = document.getElementById('d1');
    window.vt.toggleDetails(d, false);
    const first = d.getAnimations()[0];
    window.vt.toggleDetails(d, true);
    window.vt.toggleDetails(d, false);
    const during = { open: d.open, first: first.playState, animations: list(d).map((a) => a.slice(0, 4)) };
    const last = list(d)[0][5];
    await d.getAnimations()[0].finished;
    await new Promise((r) => setTimeout(r, 0));
    return { during, last, end: { open: d.open, overflow: d.style.overflow } };
  }, ANIMATIONS);
  assert.deepEqual(closing, {
    during: {
      open: true,
      first: 'idle',
      animations: [
        ['d1', 200, 'cubic-bezier(0.2, 0.7, 0.2, 1)', 'normal'],
        ['div', 160, 'ease', 'normal'],
        ['p', 160, 'ease', 'normal'],
      ],
    },
    // summary 20 px + padding 2 × 10 px + borders 2 × 2 px
    last: { height: '44px' },
    end: { open: false, overflow: 'auto' },
  });
  await page.close();
});

test('installDetailsMotion animates only a disclosure\'s own summary', async () => {
  const page = await harness();
  await page.evaluate(() => {
    window.vt.installDetailsMotion(document);
    window.prevented = [];
    window.animated = [];
    // Counted while the click is handled: on a loaded machine a short animation can end before a later look.
    window.addEventListener('click', (e) => {
      window.prevented.push(e.defaultPrevented);
      window.animated.push(e.target.closest('details').getAnimations().length);
    });
  });
  await page.click('#d1 > summary');
  await page.click('#d2 > summary');
  await page.click('#d3 > summary');
  await page.click('#foreign');
  const state = await page.evaluate(() => ({
    d2: document.getElementById('d2').open,
    d3: document.getElementById('d3').open,
    prevented: window.prevented,
    animated: window.animated.slice(0, 2),
  }));
  // d3 opens animated by its own summary; the foreign summary inside it changes nothing.
  assert.deepEqual(state, { d2: true, d3: true, prevented: [true, false, true, false], animated: [1, 0] });
  await page.close();
});

test('slideReveal shows and hides by animating height, spacing and opacity', async () => {
  const page = await harness();
  const result = await page.evaluate(async (animations) => {
    const list = eval(animations);
    const r = document.getElementById('r1');
    r.hidden = true;
    window.vt.slideReveal(r, true);
    const show = { hidden: r.hidden, animations: list(r) };
    await r.getAnimations()[0].finished;
    window.vt.slideReveal(r, false);
    const hide = { hidden: r.hidden, animations: list(r).map((a) => a.slice(0, 4)) };
    await r.getAnimations()[0].finished;
    await new Promise((res) => setTimeout(res, 0));
    return { show, hide, end: { hidden: r.hidden, overflow: r.style.overflow } };
  }, ANIMATIONS);
  assert.deepEqual(result, {
    show: {
      hidden: false,
      animations: [['r1', 260, 'cubic-bezier(0.2, 0.7, 0.2, 1)', 'normal',
        { height: '0px', opacity: '0', paddingTop: '0px', paddingBottom: '0px', marginTop: '0px', marginBottom: '0px' },
        { height: '72px', opacity: '1', paddingTop: '6px', paddingBottom: '6px', marginTop: '4px', marginBottom: '4px' }]],
    },
    hide: { hidden: false, animations: [['r1', 200, 'cubic-bezier(0.2, 0.7, 0.2, 1)', 'reverse']] },
    end: { hidden: true, overflow: '' },
  });
  await page.close();
});

test('under reduced motion disclosures and reveals change at once', async () => {
  const page = await harness({ reducedMotion: 'reduce' });
  const result = await page.evaluate(() => {
    const d = document.getElementById('d1');
    const r = document.getElementById('r1');
    window.vt.installDetailsMotion(document);
    const reduced = window.vt.prefersReducedMotion();
    window.vt.toggleDetails(d, true);
    const opened = d.open;
    window.vt.slideReveal(r, false);
    const hidden = r.hidden;
    document.querySelector('#d1 > summary').click();
    return { reduced, opened, hidden, clickedShut: !d.open, animations: document.getAnimations().length };
  });
  assert.deepEqual(result, { reduced: true, opened: true, hidden: true, clickedShut: true, animations: 0 });
  await page.close();
});

test('confirmDialog answers by button, backdrop and keys caught before their targets', async () => {
  const page = await harness();
  const ask = (options) => page.evaluate((o) => {
    window.answer = undefined;
    window.vt.confirmDialog(o).then((v) => { window.answer = v; });
  }, options);
  const answer = () => page.waitForFunction(() => window.answer !== undefined).then(() => page.evaluate(() => window.answer));

  await ask({ title: 'Remove <b>this</b>?', body: 'It & its notes go.', action: 'Remove', danger: true });
  const shown = await page.evaluate(() => {
    const dialog = document.querySelector('.report-modal.confirm-modal');
    window.reachedTarget = false;
    dialog.querySelector('.confirm-cancel').addEventListener('keydown', () => { window.reachedTarget = true; });
    return {
      role: dialog.getAttribute('role'),
      modal: dialog.getAttribute('aria-modal'),
      title: dialog.querySelector('.confirm-title').textContent,
      titleMarkup: dialog.querySelector('.confirm-title').children.length,
      body: dialog.querySelector('.confirm-text').textContent,
      go: [dialog.querySelector('.report-foot .confirm-go').textContent, dialog.querySelector('.confirm-go').className],
      focused: document.activeElement.className,
      backdrop: document.querySelectorAll('.modal-backdrop').length,
    };
  });
  assert.deepEqual(shown, {
    role: 'alertdialog',
    modal: 'true',
    title: 'Remove <b>this</b>?',
    titleMarkup: 0,
    body: 'It & its notes go.',
    go: ['Remove', 'btn confirm-go btn--danger'],
    focused: 'btn-ghost confirm-cancel',
    backdrop: 1,
  });
  await page.keyboard.press('Enter');
  assert.equal(await answer(), true);
  const after = await page.evaluate(() => {
    const late = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    document.body.dispatchEvent(late);
    return {
      reachedTarget: window.reachedTarget,
      left: document.querySelectorAll('.confirm-modal, .modal-backdrop').length,
      laterEnterPrevented: late.defaultPrevented,
    };
  });
  assert.deepEqual(after, { reachedTarget: false, left: 0, laterEnterPrevented: false });

  const cases = [
    ['Escape', () => page.keyboard.press('Escape'), false],
    ['backdrop', () => page.mouse.click(5, 5), false],
    ['Cancel', () => page.click('.confirm-cancel'), false],
    ['action', () => page.click('.confirm-go'), true],
  ];
  for (const [what, act, want] of cases) {
    await ask({ title: 'Sure?' });
    assert.equal(await page.textContent('.confirm-go'), 'Continue', what);
    await act();
    assert.equal(await answer(), want, what);
  }
  await page.close();
});

async function tipState(page) {
  return page.evaluate(() => {
    const tip = document.getElementById('vtTip');
    const owner = document.querySelector('[aria-describedby="vtTip"]');
    return {
      shown: !tip.hidden,
      text: tip.textContent,
      owner: owner?.id ?? null,
      hasTip: [...document.querySelectorAll('.has-tip')].map((e) => e.id),
      side: tip.dataset.side,
    };
  });
}

async function hoverTip(page, id) {
  await page.hover(`#${id}`);
  await page.waitForFunction(() => !document.getElementById('vtTip').hidden);
  return page.evaluate(() => {
    const r = document.querySelector('[aria-describedby="vtTip"]').getBoundingClientRect();
    const t = document.getElementById('vtTip').getBoundingClientRect();
    return {
      side: document.getElementById('vtTip').dataset.side,
      gapAbove: Math.round(r.top - t.bottom),
      gapBelow: Math.round(t.top - r.bottom),
      gapLeft: Math.round(r.left - t.right),
      centreOffset: Math.round((t.left + t.width / 2) - (r.left + r.width / 2)),
      tipLeft: Math.round(t.left),
      tipBottom: Math.round(t.bottom),
      windowHeight: window.innerHeight,
    };
  });
}

test('the tooltip places itself beside its element and keeps inside the window', async () => {
  const page = await harness();
  assert.deepEqual(await page.evaluate(() => [
    window.vt.installTooltips(document) === window.vt.installTooltips(document),
    document.querySelectorAll('#vtTip').length,
  ]), [true, 1]);

  const mid = await hoverTip(page, 'midInner');
  assert.deepEqual(await tipState(page), { shown: true, text: 'Middle tip', owner: 'mid', hasTip: ['mid'], side: 'above' });
  assert.equal(mid.gapAbove, 8);
  assert.ok(Math.abs(mid.centreOffset) <= 1);

  const top = await hoverTip(page, 'top');
  assert.deepEqual([top.side, top.gapBelow], ['below', 8]);
  assert.deepEqual((await tipState(page)).hasTip, ['top']);

  const edge = await hoverTip(page, 'edge');
  assert.equal(edge.tipLeft, 8);

  const left = await hoverTip(page, 'left');
  assert.deepEqual([left.side, left.gapLeft], ['left', 8]);
  assert.equal(left.tipBottom, left.windowHeight - 8);
  await page.close();
});

test('the tooltip waits for its delay and hides on leave, click, Escape, scroll and resize', async () => {
  const page = await harness();
  await page.evaluate(() => window.vt.installTooltips(document));

  // Timed in the page, so that a slow machine cannot make the check flaky.
  await page.evaluate(() => {
    const tip = document.getElementById('vtTip');
    document.getElementById('slow').addEventListener('pointerover', () => { window.enteredAt = performance.now(); }, { once: true });
    new MutationObserver(() => { if (!tip.hidden) window.shownAt ??= performance.now(); })
      .observe(tip, { attributes: true, attributeFilter: ['hidden'] });
  });
  await page.hover('#slow');
  await page.waitForFunction(() => window.shownAt !== undefined);
  assert.equal((await tipState(page)).text, 'Slow tip');
  const waited = await page.evaluate(() => window.shownAt - window.enteredAt);
  assert.ok(waited >= 345, `shown after ${waited} ms`);

  const hides = [
    ['leaving', () => page.mouse.move(5, 700)],
    ['a click', () => page.click('#mid')],
    ['Escape', () => page.keyboard.press('Escape')],
    ['a scroll in any element', () => page.evaluate(() => { document.getElementById('scroller').scrollTop = 40; })],
    ['a resize', () => page.setViewportSize({ width: 1300, height: 880 })],
  ];
  for (const [what, act] of hides) {
    await page.mouse.move(5, 700);
    await hoverTip(page, 'mid');
    await act();
    await page.waitForFunction(() => document.getElementById('vtTip').hidden, null, { timeout: 5000 }).catch(() => {});
    assert.deepEqual(await tipState(page), { shown: false, text: 'Middle tip', owner: null, hasTip: [], side: 'above' }, what);
  }

  // A hover that leaves before the delay never shows.
  await page.hover('#slow');
  await page.mouse.move(5, 700);
  await page.waitForTimeout(450);
  assert.equal((await tipState(page)).shown, false);
  await page.close();
});

test('focus shows the tooltip at once, but only keyboard focus', async () => {
  const page = await harness();
  await page.evaluate(() => window.vt.installTooltips(document));
  const box = await page.locator('#kbd').boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5);
  await page.mouse.down();
  await page.waitForTimeout(50);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'kbd');
  assert.equal((await tipState(page)).shown, false, 'focus by a pointer press');
  await page.mouse.up();
  await page.mouse.move(5, 700);

  await page.evaluate(() => document.getElementById('slow').focus());
  await page.keyboard.press('Tab');
  assert.deepEqual(await tipState(page), { shown: true, text: 'Keyboard tip', owner: 'kbd', hasTip: ['kbd'], side: 'above' });
  await page.keyboard.press('Tab');
  assert.equal((await tipState(page)).owner, null, 'focus leaving hides it');
  await page.close();
});
