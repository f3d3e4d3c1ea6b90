// The page column, find bar and locator in headless Chromium, on a harness page with small page
// payloads (data-URL images, hand-made text runs) and the shell's failed-jump record.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchChromium } from '../support/chromium.mjs';
import { openPagesHarness, pagesHarnessRoutes } from '../support/pages-page.mjs';
import { libraryRecord, libraryStorage, openFromLibrary, startShellPages } from '../support/shell-page.mjs';
import { startServer } from '../support/static-server.mjs';

const IMAGE = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="612" height="792"><rect width="612" height="792" fill="#fff"/></svg>',
)}`;
const BROKEN = 'data:image/png;base64,AAAA';

const run = (text, t, l = 0.1, w = 0.35, h = 0.02) => ({ text, l, t, w, h });
const payload = (page, total, runs = [], url = IMAGE) => ({ page, total, url, width: 612, height: 792, runs });

let server;
let browser;

before(async () => {
  server = await startServer(await pagesHarnessRoutes());
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const harness = () => openPagesHarness(browser, server.origin);

const stream = (page, payloads) => page.evaluate((list) => list.forEach((p) => window.vt.pages.streamPage(p)), payloads);

const wrapIds = (page) => page.evaluate(() => [...document.querySelectorAll('#pdfPages .pdf-page-wrap')].map((w) => w.id));

test('pages 2,1,3 stream in order', async () => {
  const page = await harness();
  const seen = await page.evaluate((list) => {
    const { pages } = window.vt;
    const column = document.getElementById('pdfPages');
    const progress = document.getElementById('pageProgress');
    column.innerHTML = '<div class="loading-block"><span class="loading-text">Rendering pages…</span></div>';
    const snap = () => ({
      ids: [...column.querySelectorAll('.pdf-page-wrap')].map((w) => w.id),
      line: progress.hidden ? null : progress.textContent,
      loading: column.querySelector('.loading-block') !== null,
    });
    const out = [];
    for (const p of [...list, list[1]]) {
      pages.streamPage(p);
      out.push(snap());
    }
    return out;
  }, [payload(2, 3), payload(1, 3, [run('Methods', 0.25, 0.1, 0.2, 0.018)]), payload(3, 3)]);
  assert.deepEqual(seen, [
    { ids: [], line: 'Rendering page 0 of 3…', loading: true },
    { ids: ['page-1', 'page-2'], line: 'Rendering page 2 of 3…', loading: false },
    { ids: ['page-1', 'page-2', 'page-3'], line: null, loading: false },
    { ids: ['page-1', 'page-2', 'page-3'], line: null, loading: false },
  ]);

  const first = await page.evaluate(() => {
    const wrap = document.getElementById('page-1');
    const img = wrap.querySelector('img');
    const span = wrap.querySelector('.pdf-text-layer > span');
    return {
      aspect: wrap.style.aspectRatio, px: wrap.dataset.px, py: wrap.dataset.py,
      img: [img.className, img.alt, img.decoding, img.dataset.base === img.getAttribute('src')],
      span: [span.textContent, span.style.left, span.style.top, span.style.width, span.style.height, span.dataset.h, span.dataset.t],
      layers: document.querySelectorAll('.pdf-text-layer').length,
    };
  });
  assert.deepEqual(first, {
    aspect: '612 / 792', px: '612', py: '792',
    img: ['pdf-page', 'Page 1', 'async', true],
    span: ['Methods', '10%', '25%', '20%', '1.8%', '0.018', '0.25'],
    layers: 1,
  });

  // After a reset, pages left in the buffer come out in order when the run ends, and a page
  // arriving later still takes its place.
  await page.evaluate(() => {
    window.vt.pages.resetPages();
    document.getElementById('pdfPages').replaceChildren();
  });
  await stream(page, [payload(5, 5), payload(3, 5)]);
  assert.equal(await page.evaluate(() => document.getElementById('pageProgress').textContent), 'Rendering page 0 of 5…');
  await page.evaluate(() => window.vt.pages.flushRemaining());
  assert.equal(await page.evaluate(() => document.getElementById('pageProgress').hidden), true);
  await stream(page, [payload(1, 5)]);
  assert.deepEqual(await wrapIds(page), ['page-1', 'page-3', 'page-5']);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('text-layer fonts follow the page height on load and on resize', async () => {
  const page = await harness();
  await stream(page, [payload(1, 1, [run('Results', 0.2, 0.1, 0.3, 0.02), run('were clear', 0.3, 0.1, 0.3, 0.035)])]);
  const fitted = () => [...document.querySelectorAll('#page-1 .pdf-text-layer > span')].every((span) => {
    const height = document.getElementById('page-1').getBoundingClientRect().height;
    return span.style.fontSize === `${(height * Number(span.dataset.h)).toFixed(2)}px`;
  });
  await page.waitForFunction(() => document.querySelector('#page-1 img').complete);
  await page.waitForFunction(fitted);
  const before = await page.evaluate(() => document.querySelector('#page-1 .pdf-text-layer > span').style.fontSize);
  await page.evaluate(() => {
    document.getElementById('stage').style.width = '700px';
  });
  await page.waitForFunction((old) => document.querySelector('#page-1 .pdf-text-layer > span').style.fontSize !== old, before);
  assert.equal(await page.evaluate(fitted), true);
  await page.close();
});

test('pages 1 and 2 load at once, later pages once they come within 1800 px', async () => {
  const page = await harness();
  const sources = () => page.evaluate(() => [...document.querySelectorAll('#pdfPages img')].map((img) => img.hasAttribute('src')));
  const atOnce = await page.evaluate((list) => {
    list.forEach((p) => window.vt.pages.streamPage(p));
    return [...document.querySelectorAll('#pdfPages img')].map((img) => img.hasAttribute('src'));
  }, [1, 2, 3, 4, 5, 6].map((n) => payload(n, 6)));
  assert.deepEqual(atOnce, [true, true, false, false, false, false]);
  // Each page is about 502 px high with 14 px gaps; the column shows 600 px.
  await page.waitForFunction(() => document.querySelectorAll('#pdfPages img[src]').length === 5);
  assert.deepEqual(await sources(), [true, true, true, true, true, false]);
  assert.equal(await page.evaluate(() => document.querySelector('#page-6 img').dataset.src.startsWith('data:')), true);
  await page.evaluate(() => {
    const column = document.getElementById('pdfPages');
    column.scrollTop = column.scrollHeight;
  });
  await page.waitForFunction(() => document.querySelector('#page-6 img').hasAttribute('src'));
  await page.close();
});

test('an image that will not load asks for its data URL once', async () => {
  const page = await harness();
  await page.evaluate((urls) => {
    window.vt.state.fallbackUrls = urls;
  }, { 1: IMAGE, 2: BROKEN });
  await stream(page, [payload(1, 2, [], 'vtpage://localhost/7/1.png'), payload(2, 2, [], 'vtpage://localhost/7/2.png')]);
  await page.waitForFunction(() => document.querySelector('#page-1 img').naturalWidth > 0);
  await page.waitForFunction((broken) => {
    const img = document.querySelector('#page-2 img');
    return img.getAttribute('src') === broken && img.complete;
  }, BROKEN);
  const seen = await page.evaluate(() => ({
    fallbacks: window.vt.state.fallbacks,
    recovered: [...document.querySelectorAll('#pdfPages img')].map((img) => [img.dataset.recovered, img.dataset.base]),
  }));
  assert.deepEqual(seen, {
    fallbacks: [[7, 1], [7, 2]],
    recovered: [['1', 'vtpage://localhost/7/1.png'], ['1', 'vtpage://localhost/7/2.png']],
  });
  await page.close();
});

test('find marks every occurrence in the shown view and steps round', async () => {
  const page = await harness();
  await stream(page, [payload(1, 1, [run('The theme', 0.1), run('Methods', 0.2), run('zz', 0.3)])]);
  const find = async (text) => {
    await page.fill('#findInput', text);
    // Searched once the marks hold the query, or nothing matched.
    await page.waitForFunction((query) => {
      const marks = [...document.querySelectorAll('mark.search-hit')];
      const count = document.getElementById('findCount').textContent;
      return marks.length > 0 ? marks.every((m) => m.textContent.toLowerCase() === query) : count === 'No results';
    }, text.toLowerCase());
    return page.evaluate(() => ({
      count: document.getElementById('findCount').textContent,
      marks: [...document.querySelectorAll('mark.search-hit')].map((m) => `${m.textContent}${m.classList.contains('current') ? '*' : ''}`),
    }));
  };
  assert.deepEqual(await find('the'), { count: '1 / 2', marks: ['The*', 'the'] });
  await page.press('#findInput', 'Shift+Enter');
  assert.deepEqual(await page.evaluate(() => document.getElementById('findCount').textContent), '2 / 2');
  await page.press('#findInput', 'Enter');
  await page.click('#findNext');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('mark.current')].map((m) => m.textContent)), ['the']);
  assert.deepEqual(await find('qqq'), { count: 'No results', marks: [] });
  assert.equal(await page.evaluate(() => document.querySelector('#page-1 .pdf-text-layer > span').childNodes.length), 1,
    'the marks are undone and the text joined again');

  // Switching to the article searches there instead.
  await find('the');
  await page.evaluate(() => {
    window.vt.showArticle({ article: { sections: [{ head: 'Then', paragraphs: ['Other theories.'] }] } });
    window.vt.setView('article');
    window.vt.find.refresh();
  });
  assert.deepEqual(await page.evaluate(() => ({
    count: document.getElementById('findCount').textContent,
    inPages: document.querySelectorAll('#pdfPages mark').length,
    inArticle: document.querySelectorAll('#articleView mark.search-hit').length,
  })), { count: '1 / 4', inPages: 0, inArticle: 4 }, 'Then, Other, theories and the footer\'s "the submitted PDF"');

  // Ctrl+F focuses and selects the field; Escape clears and leaves it.
  await page.click('#stage');
  await page.keyboard.press('Control+f');
  assert.deepEqual(await page.evaluate(() => {
    const input = document.getElementById('findInput');
    return [document.activeElement === input, input.selectionStart, input.selectionEnd];
  }), [true, 0, 3]);
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => ({
    value: document.getElementById('findInput').value,
    focused: document.activeElement === document.getElementById('findInput'),
    count: document.getElementById('findCount').textContent,
    marks: document.querySelectorAll('mark').length,
  })), { value: '', focused: false, count: '', marks: 0 });
  assert.deepEqual(page.problems, []);
  await page.close();
});

// Three pages: "Figure 3" inside a sentence on page 1 and starting a caption on page 3.
const LOCATE_PAGES = [
  payload(1, 3, [
    run('As Figure 3 shows, sleep came', 0.1), run('later under bright light than under', 0.1, 0.5),
    run('dim light in every pupil.', 0.13), run('12', 0.13, 0.8), run('see Figure 7 for the rest.', 0.2),
  ]),
  payload(2, 3, [
    run('Methods', 0.05), run('Pupils wore wrist actigraphs', 0.3), run('7', 0.3, 0.5), run('for fourteen nights in a row.', 0.302, 0.6),
    run('   ', 0.3, 0.9), run('A completely different line here', 0.5),
  ]),
  payload(3, 3, [run('Figure 3. Sleep onset by pupil', 0.6), run('the results were consistent across all schools and ages', 0.7)]),
];

// [page id, text] of every highlighted span after a locate, then the marks are cleared.
async function locate(page, args) {
  return page.evaluate((a) => {
    const found = window.vt.locator.locateQuote(...a);
    const hits = [...document.querySelectorAll('.cite-hit')];
    const shown = hits.map((span) => [span.closest('.pdf-page-wrap').id, span.textContent]);
    for (const span of hits) span.classList.remove('cite-hit');
    return { found, shown };
  }, args);
}

test('locate prefers a span that starts with Figure 3', async () => {
  const page = await harness();
  await stream(page, LOCATE_PAGES);
  const cases = [
    [['Figure 3'], { found: true, shown: [['page-3', 'Figure 3. Sleep onset by pupil']] }],
    [[' fig. 7 ', 2], { found: true, shown: [['page-1', 'see Figure 7 for the rest.']] }],
    [['Tables 3'], { found: false, shown: [] }],
  ];
  for (const [args, expected] of cases) assert.deepEqual(await locate(page, args), expected, args[0]);
  await page.close();
});

test('locate: band, token runs on the page and everywhere, the page alone, nothing', async () => {
  const page = await harness();
  await stream(page, LOCATE_PAGES);
  const cases = [
    ['band of the box, without number and blank spans', ['anything', 2, { t: 0.3, h: 0.001 }],
      [['page-2', 'Pupils wore wrist actigraphs'], ['page-2', 'for fourteen nights in a row.']]],
    ['a box without a height is no band', ['Pupils wore wrist actigraphs', 2, { t: 0.3, h: 0 }],
      [['page-2', 'Pupils wore wrist actigraphs']]],
    ['a whole fragment across spans on its page', ['sleep came later under bright light', 1],
      [['page-1', 'As Figure 3 shows, sleep came'], ['page-1', 'later under bright light than under']]],
    ['a short run at a line start of its page', ['dim light everywhere else', 1], [['page-1', 'dim light in every pupil.']]],
    ['found on another page than the one given', ['the results were consistent across all schools', 1],
      [['page-3', 'the results were consistent across all schools and ages']]],
    ['the longest fragment between ellipses', ['wrist actigraphs … schools and ages'],
      [['page-3', 'the results were consistent across all schools and ages']]],
    ['a short run elsewhere is not enough', ['under the sea we sang'], null],
  ];
  for (const [what, args, shown] of cases) {
    assert.deepEqual(await locate(page, args), { found: shown !== null, shown: shown ?? [] }, what);
  }

  // Not found with a page: the page is shown; the column puts it 8 px below its top.
  assert.deepEqual(await locate(page, ['nothing like this at all', 2]), { found: true, shown: [] });
  assert.equal(await page.evaluate(() => Math.round(document.getElementById('page-2').getBoundingClientRect().top
    - document.getElementById('pdfPages').getBoundingClientRect().top)), 8);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('locate and jump use the article while it is shown, else the pages', async () => {
  const page = await harness();
  await stream(page, LOCATE_PAGES);
  const outcome = await page.evaluate(() => {
    const { showArticle, setView, locator, state } = window.vt;
    showArticle({ article: { sections: [{ head: 'Results', paragraphs: ['Bright light delayed sleep onset by 24 minutes.'] }] } });
    setView('article');
    const inArticle = [locator.locateQuote('bright light delayed sleep onset'), state.view];
    const notThere = [locator.locateQuote('Pupils wore wrist actigraphs'), state.view, document.querySelectorAll('.cite-hit').length];
    setView('article');
    const jump = [locator.jumpMention({ snippet: 'Results', within: 'body' }), state.view];
    return { inArticle, notThere, jump };
  });
  assert.deepEqual(outcome, {
    inArticle: [true, 'article'],
    notThere: [true, 'pdf', 1],
    jump: [true, 'pdf'],
  });
  await page.close();
});

test('a jump to a page still rendering tries the article, else waits for the page or the end', async () => {
  const page = await harness();
  const first = Array.from({ length: 12 }, (_, i) => payload(i + 1, 40, i === 4 ? [run('late words here', 0.4)] : []));
  await stream(page, first);
  const early = await page.evaluate(() => {
    const { showArticle, locator, state } = window.vt;
    showArticle({ article: { sections: [{ head: 'Results', paragraphs: ['Bright light delayed sleep onset by 24 minutes.'] }] } });
    const shown = [locator.locateQuote('bright light delayed sleep onset', 40), state.view, state.busy.at(-1)];
    const waiting = [locator.locateQuote('words on page forty only', 40), state.view, state.busy.at(-1)];
    return { shown, waiting };
  });
  assert.deepEqual(early, {
    shown: [true, 'article', 'Shown in the formatted article — the original PDF is still rendering.'],
    waiting: [true, 'pdf', 'Rendering page 40…'],
  });
  const rest = Array.from({ length: 28 }, (_, i) => payload(i + 13, 40, i + 13 === 40 ? [run('words on page forty only', 0.5)] : []));
  const ran = await page.evaluate((list) => {
    const { pages, locator } = window.vt;
    const hits = () => [...document.querySelectorAll('.cite-hit')].map((s) => s.closest('.pdf-page-wrap').id);
    for (const p of list.slice(0, -1)) {
      pages.streamPage(p);
      locator.runPendingJumpFor(p.page);
    }
    const before = hits();
    pages.streamPage(list.at(-1));
    locator.runPendingJumpFor(40);
    return { before, after: hits() };
  }, rest);
  assert.deepEqual(ran, { before: [], after: ['page-40'] });

  // A newer pending jump replaces the older; the end of the run runs it wherever its page is.
  await page.evaluate(() => {
    window.vt.pages.resetPages();
    document.getElementById('pdfPages').replaceChildren();
    window.vt.state.ready = false;
  });
  await stream(page, first);
  const ended = await page.evaluate(() => {
    const { pages, locator, state } = window.vt;
    for (const el of document.querySelectorAll('.cite-hit')) el.classList.remove('cite-hit');
    locator.jumpMention({ snippet: 'words on page forty only', page: 40 });
    locator.jumpMention({ snippet: 'late words here', page: 30 });
    locator.runPendingJumpFor(40);
    const untouched = document.querySelectorAll('.cite-hit').length;
    pages.flushRemaining();
    locator.flushPendingJump();
    return { untouched, hits: [...document.querySelectorAll('.cite-hit')].map((s) => s.closest('.pdf-page-wrap').id), notFound: state.notFound };
  });
  assert.deepEqual(ended, { untouched: 0, hits: ['page-5'], notFound: [] });
  await page.close();
});

test('jumpMention shows a box over its page, else locates the snippet, else reports it', async () => {
  const page = await harness();
  await stream(page, LOCATE_PAGES);
  const boxed = await page.evaluate(() => {
    const shown = window.vt.locator.jumpMention({ snippet: 'ignored', page: 2, l: 0.1, t: 0.5, w: 0.001, h: 0.3 });
    const box = document.querySelector('#page-2 .jump-box');
    const wrap = document.getElementById('page-2').getBoundingClientRect();
    const column = document.getElementById('pdfPages').getBoundingClientRect();
    return {
      shown,
      style: [box.style.left, box.style.top, box.style.width, box.style.height],
      middle: Math.round(wrap.top + 0.5 * wrap.height - (column.top + column.height / 2)),
    };
  });
  assert.deepEqual(boxed, { shown: true, style: ['10%', '50%', '0.8%', '30%'], middle: 0 });
  await page.waitForFunction(() => document.querySelector('.jump-box') === null, null, { timeout: 5000 });

  const rest = await page.evaluate(() => {
    const { locator, state } = window.vt;
    const snippet = locator.jumpMention({ snippet: 'wrist actigraphs for fourteen nights', page: 2 });
    const hits = [...document.querySelectorAll('.cite-hit')].map((s) => s.textContent);
    const missing = locator.jumpMention({ snippet: 'nowhere to be seen', page: 0 });
    return { snippet, hits, missing, notFound: state.notFound, empty: locator.jumpMention({}) };
  });
  assert.deepEqual(rest, {
    snippet: true,
    hits: ['Pupils wore wrist actigraphs', 'for fourteen nights in a row.'],
    missing: false,
    notFound: ['nowhere to be seen'],
    empty: false,
  });
  await page.close();
});

test('the shell records a failed jump as an observation of the open manuscript', async () => {
  const pages = await startShellPages();
  try {
    const record = { ...libraryRecord('a.pdf:9'), engine: { parser: 148 } };
    const page = await pages.open({ storage: libraryStorage(record) });
    await openFromLibrary(page, 'a.pdf:9');
    const snippet = `never printed ${'anywhere '.repeat(30)}`.trim();
    const stored = await page.evaluate((text) => {
      const found = window.__vtShell.views.locator.jumpMention({ snippet: text });
      return { found, observations: JSON.parse(localStorage.getItem('vt.observations.v1')) };
    }, snippet);
    assert.equal(stored.found, false);
    const [entry, ...others] = stored.observations['a.pdf:9'];
    assert.deepEqual(others, []);
    assert.equal(entry.subject, `jump:${snippet}`.slice(0, 200));
    assert.deepEqual([entry.text, entry.verdict, entry.source, entry.engine], [snippet, 'incorrect', 'auto', { parser: 148 }]);
    await page.close();
  } finally {
    await pages.close();
  }
});
