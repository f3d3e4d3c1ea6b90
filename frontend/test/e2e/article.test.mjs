// The formatted article in headless Chromium: synthetic records on the harness page, and the
// mock core's sample run in the built page.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchChromium } from '../support/chromium.mjs';
import { openPagesHarness, pagesHarnessRoutes } from '../support/pages-page.mjs';
import { pdfFile, startShellPages } from '../support/shell-page.mjs';
import { startServer } from '../support/static-server.mjs';

let server;
let browser;

before(async () => {
  server = await startServer(await pagesHarnessRoutes({ width: 820, height: 600 }));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function harness() {
  const page = await openPagesHarness(browser, server.origin);
  await page.evaluate(() => window.vt.setView('article'));
  return page;
}

const figure = (number, extra = {}) => ({
  kind: 'figure', number, label: number > 0 ? `Figure ${number}` : '', caption: `Caption ${number}`,
  page: 1, l: 0.1, t: 0.1, w: 0.8, h: 0.3, aspect: 2, rotate: 0, ...extra,
});
const table = (number, extra = {}) => ({ ...figure(number, extra), kind: 'table', label: `Table ${number}`, caption: `Table caption ${number}`, ...extra });
const seg = (text, sup = false) => ({ text, sup });
const cell = (text, { span = 1, indent = 0 } = {}) => ({ segs: [seg(text)], span, indent });
const TYPESET = {
  columns: 3,
  headerRows: 1,
  rows: [
    [cell('Group'), cell('Dim light, with a long column heading'), cell('Bright')],
    [cell('Sleep'), cell(''), cell('')],
    [cell('Onset, min', { indent: 1 }), { segs: [seg('24'), seg('a', true)], span: 1, indent: 0 }, cell('31')],
    [cell('Both arms'), cell('spanning two columns of the table', { span: 2 })],
  ],
  notes: [[seg('a'), seg(' Mean of four nights.')]],
};

const RECORD = {
  pdfKey: 'synthetic.pdf:1',
  title: 'Record title',
  counts: { title: 'Light and sleep', bodyWords: 0, displayItems: 0 },
  sections: [{ label: '3 Results', level: 2 }, { label: 'Methods', level: 0 }],
  crosscheck: {
    authors: {
      available: true,
      authors: [
        { name: 'Ann Lee', corresp: true, affiliations: ['Dept of Sleep, Northbridge', 'dept. of sleep northbridge!', 'Elsewhere'] },
        { name: 'Bo Chan', corresp: true, affiliations: [] },
        { name: 'Cy Moss', corresp: false, affiliations: ['School of Health'] },
      ],
      affiliations: ['Dept of Sleep, Northbridge', 'School of Health'],
    },
    references: {
      references: [
        { number: 1, printed: '1. Harlow J. Sleep timing. J Sleep. 2014.', authors: 'Harlow J', title: 'Sleep timing across adolescence', detail: 'J Sleep. 2014;3:101-9' },
        { number: 2, printed: '[2] A printed entry without fields', authors: '', title: '', detail: '' },
      ],
    },
  },
  article: {
    frontMatter: [
      { head: 'Key points', paragraphs: [], items: ['Light delays sleep.'], beforeAbstract: false },
      { head: '', paragraphs: ['A statement first.'], items: [], beforeAbstract: true, figure: { page: 1, l: 0, t: 0, w: 1, h: 0.2, aspect: 4 } },
    ],
    abstractParagraphs: ['The abstract.'],
    sections: [
      { head: 'Methods', enumeration: '2', paragraphs: ['Figures 2–14 were drawn by hand.', 'Figures 3–5 show the nights, as Table 2.5 does.'] },
      { head: 'Participants', enumeration: '2.1', paragraphs: ['Table 2 lists them; fig. 7a, 8 & 9 and Figs 10 to 12 follow.'] },
      { head: 'Results', enumeration: '', paragraphs: ['Figure 6 closes.'] },
      { head: 'Deep part', enumeration: '4.1.2.3', paragraphs: [] },
      { head: '  ', enumeration: '', paragraphs: ['Under no heading.'] },
    ],
    displayItems: [
      ...[2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14].map((n) => figure(n)),
      table(2),
      figure(0, { caption: '' }),
    ],
  },
};

const showRecord = (page, record, options) => page.evaluate(([r, o]) => {
  window.vt.showArticle(r, o);
}, [record, options]);

test('the sheet is built in order: title, byline, front matter, abstract, sections, items, references, footer', async () => {
  const page = await harness();
  await showRecord(page, RECORD, { style: 'ama' });
  const sheet = await page.evaluate(() => {
    const el = document.querySelector('#articleView .article-sheet');
    return {
      style: el.dataset.style,
      key: el.dataset.pdfKey,
      order: [...el.children].map((c) => `${c.localName}.${c.className}`),
      title: el.querySelector('.art-title').textContent,
      authors: el.querySelector('.art-authors').innerHTML,
      affils: [...el.querySelectorAll('.art-affils li')].map((li) => li.textContent),
      corresp: el.querySelector('.art-corresp').textContent,
      front: [...el.querySelectorAll('.art-front')].map((f) => [f.className, f.querySelector('h2').textContent,
        [...f.querySelectorAll('[data-block], li')].map((p) => p.dataset.block ?? p.textContent)]),
      abstract: [...el.querySelectorAll('.art-abstract p')].map((p) => p.dataset.block),
      headings: [...el.querySelectorAll('.art-section > :is(h2, h3, h4)')].map((h) => `${h.localName}.${h.className} ${h.textContent}`),
      blocks: [...el.querySelectorAll('.art-section > p')].map((p) => p.dataset.block),
      refs: [...el.querySelectorAll('.art-refs li')].map((li) => [li.dataset.ref, li.innerHTML]),
      note: el.querySelector('.art-cite-note').hidden,
    };
  });
  assert.deepEqual(sheet, {
    style: 'ama',
    key: 'synthetic.pdf:1',
    order: [
      'h1.art-title', 'p.art-authors', 'ol.art-affils', 'p.art-corresp', 'section.art-front art-front--artwork',
      'section.art-abstract', 'section.art-front', 'section.art-section', 'section.art-section', 'section.art-section',
      'section.art-section', 'section.art-section', 'section.art-section art-plates', 'section.art-refs', 'p.art-footer',
      'p.art-cite-note',
    ],
    title: 'Light and sleep',
    authors: 'Ann Lee<sup>1,1,*</sup>, Bo Chan<sup>*</sup>, Cy Moss<sup>2</sup>',
    affils: ['Dept of Sleep, Northbridge', 'School of Health'],
    corresp: '* Corresponding author',
    front: [
      ['art-front art-front--artwork', 'Statement', ['front:1:0']],
      ['art-front', 'Key points', ['Light delays sleep.']],
    ],
    abstract: ['abstract:0'],
    headings: ['h2.art-h2 Methods', 'h3.art-h3 Participants', 'h3.art-h3 Results', 'h4.art-h4 Deep part', 'h2.art-h2 Figures and tables'],
    blocks: ['body:0:0', 'body:0:1', 'body:1:0', 'body:2:0', 'body:4:0'],
    refs: [
      ['1', 'Harlow J. <span class="art-ref-title">Sleep timing across adolescence</span>. J Sleep. 2014;3:101-9.'],
      ['2', 'A printed entry without fields'],
    ],
    note: true,
  });
  await page.close();
});

test('Figures 2–14 places only 2 and 14', async () => {
  const page = await harness();
  await showRecord(page, RECORD);
  // Each paragraph with the items placed after it; the plates last.
  const placed = await page.evaluate(() => {
    const out = {};
    let at = null;
    for (const el of document.querySelectorAll('.art-section > *')) {
      if (el.matches('p[data-block]')) at = el.dataset.block;
      else if (el.closest('.art-plates') && el.localName === 'h2') at = 'plates';
      if (el.localName === 'figure') (out[at] ??= []).push(el.querySelector('.art-cap-label')?.textContent ?? 'unnumbered');
    }
    return out;
  });
  assert.deepEqual(placed, {
    'body:0:0': ['Figure 2', 'Figure 14'],
    'body:0:1': ['Figure 3', 'Figure 4', 'Figure 5'],
    'body:1:0': ['Figure 7', 'Figure 8', 'Figure 9', 'Figure 10', 'Figure 11', 'Figure 12', 'Table 2'],
    'body:2:0': ['Figure 6'],
    plates: ['Figure 13', 'unnumbered'],
  });
  await page.close();
});

test('the footer counts the words and items placed', async () => {
  const page = await harness();
  const words = (n) => ({ head: '', enumeration: '', paragraphs: [Array(n).fill('w').join(' ')] });
  const cases = [
    [10000, 9810, 3, [1, 2, 3], 'All 10,000 article words placed. All 3 figures and tables placed, cropped from the original pages. '],
    [10000, 9790, 3, [1, 2, 0], '9,790 of 10,000 article words placed — check the original PDF for the rest. 2 of 3 figures and tables placed, cropped from the original pages. 1 further image shown without a matched caption. '],
    [50, 48, 2, [1, 0, 0], 'All 50 article words placed. 1 of 2 figures and tables placed, cropped from the original pages. 2 further images shown without a matched caption. '],
    [50, 47, 0, [0], '47 of 50 article words placed — check the original PDF for the rest. '],
    [0, 12, 0, [], ''],
  ];
  for (const [bodyWords, placedWords, displayItems, numbers, middle] of cases) {
    const footer = await page.evaluate((record) => window.vt.showArticle(record).querySelector('.art-footer').textContent, {
      counts: { bodyWords, displayItems },
      article: { sections: [words(placedWords)], displayItems: numbers.map((n) => ({ kind: 'figure', number: n, page: 1 })) },
    });
    assert.equal(footer, `Typeset preview, reconstructed from the submitted PDF. ${middle}Back matter (funding, declarations) is not part of this preview.`);
  }
  await page.close();
});

test('crops show the page image by background size and position; frames without an image say so', async () => {
  const page = await harness();
  const record = {
    article: {
      sections: [{ head: 'Results', paragraphs: ['Figures 1–4 and Tables 1–2.'] }],
      displayItems: [
        figure(1, { l: 0.1, t: 0.2, w: 0.3, h: 0.4, aspect: 0.8 }),
        figure(2, { l: 0, t: 0.5, w: 0.9, h: 0.5, aspect: 1.7 }),
        figure(3, { l: 0, t: 0, w: 1, h: 1, aspect: 0.5, rotate: 90, page: 2 }),
        figure(4, { page: 4 }),
        table(1, { aspect: 0.5, continued: [{ page: 3, l: 0.1, t: 0, w: 0.8, h: 0.1, aspect: 8 }] }),
        table(2, { absent: true, page: 5 }),
      ],
    },
  };
  const seen = await page.evaluate((r) => {
    const { showArticle, article } = window.vt;
    const view = document.getElementById('articleView');
    showArticle(r);
    article.fillCrops(view, (n) => (n <= 3 ? `vtpage://localhost/1/${n}.png` : null));
    article.markMissingCrops(view);
    const frames = [...view.querySelectorAll('.art-figure-frame')].map((f) => {
      const layer = f.querySelector('.art-figure-turn') ?? f;
      return {
        page: f.dataset.page,
        cls: f.className,
        aspect: f.style.aspectRatio,
        size: layer.style.backgroundSize,
        position: layer.style.backgroundPosition,
        max: f.style.maxWidth,
        turn: f.querySelector('.art-figure-turn')?.style.getPropertyValue('--turn-a') ?? null,
        text: f.textContent,
      };
    });
    const figures = [...view.querySelectorAll('figure')].map((f) => [f.className, [...f.children].map((c) => c.className)]);
    return { frames, figures };
  }, record);
  const loaded = (page, extra) => ({ page, cls: 'art-figure-frame is-loaded', text: '', turn: null, ...extra });
  assert.deepEqual(seen.frames, [
    loaded('1', { aspect: '0.8 / 1', size: '333.333% 250%', position: '14.2857% 33.3333%', max: '75%' }),
    loaded('1', { aspect: '1.7 / 1', size: '111.111% 200%', position: '0% 100%', max: '100%' }),
    loaded('2', { cls: 'art-figure-frame is-turned is-loaded', aspect: '2 / 1', size: '100% 100%', position: '0% 0%', max: '100%', turn: '0.5' }),
    { page: '4', cls: 'art-figure-frame is-missing', aspect: '', size: '', position: '', max: '', turn: null, text: 'Not rendered — see page 4 of the original PDF.' },
    loaded('1', { aspect: '0.5 / 1', size: '125% 333.333%', position: '50% 14.2857%', max: '100%' }),
    loaded('3', { aspect: '8 / 1', size: '125% 1000%', position: '50% 0%', max: '100%' }),
  ]);
  assert.deepEqual(seen.figures, [
    ['art-figure art-figure--figure art-figure--portrait', ['art-figure-frame is-loaded', 'art-figure-cap']],
    ['art-figure art-figure--figure', ['art-figure-frame is-loaded', 'art-figure-cap']],
    ['art-figure art-figure--figure', ['art-figure-frame is-turned is-loaded', 'art-figure-cap']],
    ['art-figure art-figure--figure', ['art-figure-frame is-missing', 'art-figure-cap']],
    ['art-figure art-figure--table', ['art-figure-cap', 'art-figure-frame is-loaded', 'art-figure-cont', 'art-figure-frame is-loaded']],
    ['art-figure art-figure--table', ['art-figure-cap', 'art-figure-absent']],
  ]);
  assert.equal(await page.evaluate(() => document.querySelector('.art-figure-absent').textContent), 'The table is not on page 5 — only its caption is.');
  assert.equal(await page.evaluate(() => document.querySelector('.art-figure-cont').textContent), 'Continued on page 3');

  // Frames near the view ask for a sharper rendering of the page's base image.
  await page.waitForFunction(() => document.querySelector('.art-figure-frame').dataset.cur !== undefined);
  assert.match(await page.evaluate(() => document.querySelector('.art-figure-frame').dataset.cur), /^vtpage:\/\/localhost\/1\/1\.png\?w=\d+$/);
  await page.close();
});

test('a typeset table: its tabs, its rows, and a version that arrives while the reader looks at the original', async () => {
  const page = await harness();
  const record = (typeset) => ({
    article: {
      sections: [{ head: 'Results', paragraphs: ['Table 1 and Table 2 show it.', 'Filler. '.repeat(400)] }],
      displayItems: [table(1, typeset ? { typeset } : {}), table(2)],
    },
  });
  await page.evaluate((r) => {
    window.vt.article.markTablesPending({ displayItems: [r.article.displayItems[0]] });
    window.vt.showArticle(r);
  }, record(null));
  // [shown, the Typeset tab, the Original tab], each tab [text, disabled, selected, tip, ready mark].
  const tabs = () => page.evaluate(() => {
    const fig = document.querySelector('figure[data-table="1"]');
    return [fig.dataset.shown, ...[...fig.querySelectorAll('.art-table-tab')].map((t) => [t.textContent.trim(), t.disabled,
      t.getAttribute('aria-selected'), t.dataset.tip, t.classList.contains('is-ready')])];
  });
  const original = (selected) => ['Original', false, String(selected), 'The table as printed in the PDF', false];
  assert.deepEqual(await tabs(), ['original',
    ['Typesetting…', true, 'false', 'This table is being typeset from the manuscript’s text. The original is shown meanwhile.', false],
    original(true)]);
  assert.equal(await page.evaluate(() => document.querySelector('figure[data-table="1"] .art-table-tabs').getAttribute('aria-label')), 'Table 1 shown as');
  assert.equal(await page.evaluate(() => document.querySelector('figure[data-table="2"] .art-table-tabs')), null, 'table 2 was not pending');

  // Typeset while in view: the original stays and the Typeset tab shows it is ready.
  await page.evaluate((t) => window.vt.article.replaceTableFigure(document.getElementById('articleView'), t), table(1, { typeset: TYPESET }));
  assert.deepEqual(await tabs(), ['original', ['Typeset', false, 'false', 'The typeset table is ready', true], original(true)]);
  await page.click('figure[data-table="1"] [data-tab="typeset"]');
  assert.deepEqual(await tabs(), ['typeset', ['Typeset', false, 'true', 'The table typeset from the manuscript’s own words', false], original(false)]);
  const rows = await page.evaluate(() => [...document.querySelectorAll('figure[data-table="1"] .art-table tr')].map((tr) => [
    tr.className,
    [...tr.children].map((c) => `${c.localName}${c.scope ? `:${c.scope}` : ''}${c.colSpan > 1 ? ` span ${c.colSpan}` : ''}${c.className ? ` .${c.className}` : ''}${c.style.getPropertyValue('--indent') ? ` indent ${c.style.getPropertyValue('--indent')}` : ''} ${c.innerHTML}`),
  ]));
  assert.deepEqual(rows, [
    ['', ['th:col Group', 'th:col Dim light, with a long column heading', 'th:col Bright']],
    ['is-group', ['th:row Sleep', 'td .is-short ', 'td .is-short ']],
    ['', ['th:row indent 1 Onset, min', 'td .is-short 24<sup>a</sup>', 'td .is-short 31']],
    ['', ['th:row Both arms', 'td span 2 spanning two columns of the table']],
  ]);
  assert.equal(await page.evaluate(() => document.querySelector('.art-table-note').innerHTML), 'a Mean of four nights.');

  // Out of view, the typeset version is shown at once; a figure above the view keeps the text in
  // view where it was.
  await page.evaluate((r) => {
    window.vt.article.markTablesPending(r.article);
    window.vt.showArticle(r);
  }, record(null));
  const kept = await page.evaluate((t) => {
    const view = document.getElementById('articleView');
    const filler = view.querySelectorAll('.art-section > p')[1];
    view.scrollTop = filler.offsetTop + 200;
    const start = view.scrollTop;
    const before = filler.getBoundingClientRect().top;
    window.vt.article.replaceTableFigure(view, t);
    const fig = view.querySelector('figure[data-table="1"]');
    return { shown: fig.dataset.shown, moved: Math.round(filler.getBoundingClientRect().top - before), scrolled: view.scrollTop !== start };
  }, table(1, { typeset: TYPESET }));
  assert.deepEqual(kept, { shown: 'typeset', moved: 0, scrolled: true });

  // A failed reading leaves only the original, without tabs.
  const failed = await page.evaluate((t) => {
    const { article } = window.vt;
    const view = document.getElementById('articleView');
    article.markTablesPending({ displayItems: [t] }, false);
    article.replaceTableFigure(view, t);
    const fig = view.querySelector('figure[data-table="2"]');
    return [fig.dataset.shown ?? null, fig.querySelector('.art-table-tabs'), fig.querySelectorAll('.art-figure-frame').length];
  }, table(2));
  assert.deepEqual(failed, [null, null, 1]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

const SEARCH_RECORD = {
  crosscheck: { references: { references: [{ number: 4, authors: 'Harlow J', title: 'Sleep timing across adolescence', detail: 'J Sleep. 2014' }] } },
  article: {
    sections: [
      { head: 'Participants', enumeration: '2.1', paragraphs: [
        'Sleep came late on school nights and at weekends alike.',
        'Sleep came late (Figure 3) for everyone.',
        'The effect held in every school2 and year.',
        'In short, the pupils slept longer than before.',
      ] },
      { head: 'Discussion', enumeration: '4', paragraphs: ['The pupils slept longer twice over.', 'As Harlow found, timing matters.'] },
    ],
    displayItems: [figure(3, { caption: 'Onset of sleep by night' })],
  },
};

test('findInArticle: captions, reference entries, headings and passages', async () => {
  const page = await harness();
  await showRecord(page, SEARCH_RECORD);
  const find = (text, options) => page.evaluate(([t, o]) => {
    const view = document.getElementById('articleView');
    for (const el of view.querySelectorAll('.art-flash')) el.classList.remove('art-flash', 'is-passage');
    CSS.highlights.clear();
    const found = window.vt.article.findInArticle(view, t, o);
    const flashed = [...view.querySelectorAll('.art-flash')].map((el) => `${el.localName}${el.dataset.block ? ` ${el.dataset.block}` : ''}${el.classList.contains('is-passage') ? ' passage' : ''}`);
    const range = CSS.highlights.get('art-hit')?.values().next().value;
    return { found, flashed, words: range ? range.toString() : null };
  }, [text, options]);
  const cases = [
    ['a caption by its label', 'Figure 3: sleep by night', { within: 'captions' }, { found: true, flashed: ['figcaption'], words: null }],
    ['a caption by its text', 'onset of the rest', { within: 'captions' }, { found: true, flashed: ['figcaption'], words: null }],
    ['no such caption', 'Figure 9', { within: 'captions' }, { found: false, flashed: [], words: null }],
    ['a reference entry by number', 'whatever', { within: 'refs', entry: 4 }, { found: true, flashed: ['li'], words: null }],
    ['a passage in the references', 'timing across adolescence', { within: 'refs', entry: 9 }, { found: true, flashed: ['li passage'], words: 'timing across adolescence' }],
    ['a heading without its number', '2.1 participants', {}, { found: true, flashed: ['h3'], words: null }],
    ['references left out of the body', 'sleep timing across adolescence', { within: 'body' }, { found: false, flashed: [], words: null }],
    ['the longest window found', 'on school nights and at weekends', {}, { found: true, flashed: ['p body:0:0 passage'], words: 'on school nights and at weekends' }],
    ['a window with the figure and its number', 'sleep came late figure 3 on school nights and at weekends', { label: 'Figure', number: 3 },
      { found: true, flashed: ['p body:0:1 passage'], words: 'Sleep came late (Figure 3' }],
    ['the same without them', 'sleep came late figure 3 on school nights and at weekends', {},
      { found: true, flashed: ['p body:0:0 passage'], words: 'on school nights and at weekends' }],
    ['an end before a footnote mark', 'the effect held in every school', { anchor: 'end' }, { found: true, flashed: ['p body:0:2 passage'], words: 'The effect held in every school' }],
    ['an end by letters alone, found once', 'In short the pupil sslept longer than', { anchor: 'end' },
      { found: true, flashed: ['p body:0:3 passage'], words: 'In short, the pupils slept longer than' }],
    ['an end by letters found twice', 'so the pupil sslept longer', { anchor: 'end' }, { found: false, flashed: [], words: null }],
    ['one word', 'weekends', {}, { found: false, flashed: [], words: null }],
    ['only a number', '12', {}, { found: false, flashed: [], words: null }],
  ];
  for (const [what, text, options, expected] of cases) assert.deepEqual(await find(text, options), expected, what);

  // The highlight goes after 2600 ms; without highlight ranges the block flashes as a heading would.
  await find('on school nights and at weekends', {});
  await page.waitForFunction(() => !CSS.highlights.has('art-hit'), null, { timeout: 5000 });
  await page.evaluate(() => Object.defineProperty(CSS, 'highlights', { value: undefined }));
  const plain = await page.evaluate(() => {
    const view = document.getElementById('articleView');
    const found = window.vt.article.findInArticle(view, 'on school nights and at weekends');
    return [found, [...view.querySelectorAll('.art-flash')].map((el) => [el.dataset.block, el.classList.contains('is-passage')])];
  });
  assert.deepEqual(plain, [true, [['body:0:0', false]]]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the article unit follows the interface scale; the sheet stays 700 px at most; each journal look', async () => {
  const page = await harness();
  await showRecord(page, RECORD);
  const looks = await page.evaluate(() => {
    const sheet = document.querySelector('.article-sheet');
    const read = () => {
      const cs = getComputedStyle(sheet);
      return {
        face: cs.fontFamily.split(',')[0].replaceAll('"', '').trim(),
        lineHeight: Math.round((parseFloat(cs.lineHeight) / parseFloat(cs.fontSize)) * 100) / 100,
      };
    };
    const out = {};
    for (const style of ['vantorel', 'apa', 'ama', 'vancouver', 'ieee', 'nature', 'chicago']) {
      sheet.dataset.style = style;
      out[style] = read();
    }
    return out;
  });
  assert.deepEqual(looks, {
    vantorel: { face: 'STIX Two Text', lineHeight: 1.62 },
    apa: { face: 'Times New Roman', lineHeight: 2 },
    ama: { face: 'Georgia', lineHeight: 1.6 },
    vancouver: { face: 'Times New Roman', lineHeight: 1.85 },
    ieee: { face: 'Times New Roman', lineHeight: 1.45 },
    nature: { face: 'Georgia', lineHeight: 1.6 },
    chicago: { face: 'Palatino', lineHeight: 1.65 },
  });
  const sizes = await page.evaluate(() => {
    const sheet = document.querySelector('.article-sheet');
    sheet.dataset.style = 'vantorel';
    const read = () => [getComputedStyle(sheet).getPropertyValue('--art-rem'), getComputedStyle(sheet.querySelector('.art-title')).fontSize,
      getComputedStyle(sheet).maxWidth];
    const at1 = read();
    document.documentElement.style.setProperty('--ui-scale', '1.6');
    return [at1, read()];
  });
  assert.deepEqual(sizes, [['13px', '27px', '700px'], ['20.8px', '43.2px', '700px']]);
  await page.close();
});

test('the sample run formats its article', async () => {
  const pages = await startShellPages();
  try {
    const page = await pages.open({ query: '&tableDelay=40' });
    await page.setInputFiles('#file', [pdfFile('sample.pdf')]);
    await page.waitForFunction(() => document.getElementById('tocStatus').textContent.startsWith('Done'), null, { timeout: 30000 });
    const sheet = await page.evaluate(() => {
      const el = document.querySelector('#articleView .article-sheet');
      return {
        state: window.__vtShell.state.articleState,
        style: el.dataset.style,
        order: [...el.children].map((c) => c.className),
        authors: el.querySelector('.art-authors').textContent,
        headings: [...el.querySelectorAll('.art-section > :is(h2, h3)')].map((h) => `${h.localName} ${h.textContent}`),
        placed: [...el.querySelectorAll('figure')].map((f) => [f.previousElementSibling?.dataset.block ?? f.previousElementSibling?.className, f.querySelector('.art-cap-label').textContent, f.dataset.shown ?? null]),
        crops: [...el.querySelectorAll('.art-figure-frame')].map((f) => f.className),
        refs: el.querySelectorAll('.art-refs li').length,
        footer: el.querySelector('.art-footer').textContent,
      };
    });
    assert.deepEqual(sheet, {
      state: 'ready',
      style: 'vantorel',
      order: ['art-title', 'art-authors', 'art-affils', 'art-corresp', 'art-abstract', 'art-front', 'art-section', 'art-section',
        'art-section', 'art-section', 'art-section', 'art-section', 'art-section', 'art-refs', 'art-footer', 'art-cite-note'],
      authors: 'Mara Lindqvist1,2,*, Tomas Okafor1, Ines Varga2, Peter Haldane3',
      headings: ['h2 Introduction', 'h2 Methods', 'h3 Participants', 'h3 Light conditions', 'h3 Statistical analysis', 'h2 Results', 'h2 Discussion'],
      placed: [['body:2:0', 'Table 1.', 'typeset'], ['body:5:0', 'Figure 1.', null], ['art-figure art-figure--figure', 'Figure 2.', null]],
      crops: ['art-figure-frame is-loaded', 'art-figure-frame is-loaded', 'art-figure-frame is-loaded'],
      refs: 8,
      // The body words count the printed section numbers, which the headings leave out.
      footer: 'Typeset preview, reconstructed from the submitted PDF. 242 of 249 article words placed — check the original PDF for the rest. All 3 figures and tables placed, cropped from the original pages. Back matter (funding, declarations) is not part of this preview.',
    });
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await pages.close();
  }
});
