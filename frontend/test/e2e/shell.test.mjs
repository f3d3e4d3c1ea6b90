// The application shell on the mock core in headless Chromium: start-up and window placement,
// the interface scale, opening PDFs, the open manuscript's run, opening from the library, the
// pages notice and outside links. Every wait polls the page for a state, with a limit.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  SAMPLE_TITLE_START, calls, dropFiles, libraryRecord, libraryStorage, mark, openFromLibrary, pdfFile, spyOnViews,
  startShellPages, textFile,
} from '../support/shell-page.mjs';

let pages;

before(async () => {
  pages = await startShellPages();
});

after(async () => {
  await pages?.close();
});

const wait = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 20000 });
const scaleOf = (page) => page.evaluate(() => ({
  css: document.documentElement.style.getPropertyValue('--ui-scale'),
  stored: localStorage.getItem('vt_ui_scale'),
}));

// A stand-in for the shell's bridge that answers the start-up commands and logs the window calls.
function bridgeInit(refuse) {
  window.__placed = [];
  const answers = {
    engine_status: { ollama: true, modelReady: true, parser: 148 },
    library_load_all: [],
  };
  const windowCall = (name) => async (a, b) => {
    window.__placed.push([name, a, b]);
    if (refuse) throw new Error('refused');
  };
  window.vtBridge = {
    invoke: async (command) => answers[command] ?? null,
    listen: async () => () => {},
    unlisten() {},
    Channel: class {},
    setWindowSize: windowCall('size'),
    setWindowPosition: windowCall('position'),
  };
}

test('inside the shell the window takes the left half of the screen, and a refusal changes nothing', async () => {
  for (const refuse of [false, true]) {
    const page = await pages.open({ init: [bridgeInit, refuse] });
    await wait(page, (n) => window.__placed.length === n, refuse ? 1 : 2);
    const seen = await page.evaluate(() => {
      const s = window.screen;
      const height = Math.round(0.9 * s.availHeight);
      return {
        placed: window.__placed,
        expected: [['size', Math.round(0.5 * s.availWidth), height],
          ['position', Number(s.availLeft) || 0, (Number(s.availTop) || 0) + Math.round((s.availHeight - height) / 2)]],
        booted: window.__vtBooted,
      };
    });
    assert.deepEqual(seen.placed, refuse ? seen.expected.slice(0, 1) : seen.expected, `refuse=${refuse}`);
    assert.equal(seen.booted, true);
    assert.deepEqual(page.problems, []);
    await page.close();
  }
  // Outside the shell nothing is placed, and the page runs on the mock core.
  const page = await pages.open();
  assert.equal(await page.evaluate(() => window.vtBridge === undefined && window.__vtBooted), true);
  await page.close();
});

test('scale keys stop at 1.6', async () => {
  const page = await pages.open();
  const press = async (key, times = 1) => {
    for (let i = 0; i < times; i += 1) await page.keyboard.press(key);
  };
  // [keys, presses, scale after]
  const steps = [
    ['Control+Equal', 4, '1.4'],
    ['Control+Equal', 3, '1.6'],
    ['Control+Alt+Equal', 1, '1.6'],
    ['Control+Digit0', 1, '1'],
    ['Control+Minus', 3, '0.8'],
    ['Alt+Control+Digit0', 1, '0.8'],
    ['Control+Shift+Equal', 1, '0.9'], // "+"
    ['Meta+Minus', 1, '0.8'],
  ];
  for (const [key, times, expected] of steps) {
    await press(key, times);
    assert.deepEqual(await scaleOf(page), { css: expected, stored: expected }, `${key} × ${times}`);
  }
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).fontSize), '12px');
  await page.close();

  // A stored scale out of range is clamped; one that is not a positive number is ignored.
  for (const [stored, css] of [['2.5', '1.6'], ['0.5', '0.8'], ['-1', ''], ['"big"', '']]) {
    const restored = await pages.open({ storage: { vt_ui_scale: stored } });
    assert.equal((await scaleOf(restored)).css, css, `stored ${stored}`);
    await restored.close();
  }
});

test('one PDF opens the workspace, a text file is ignored and B.PDF without a type counts', async () => {
  const page = await pages.open();
  // Pages and counts are held back while the opening state is read: the first page shown ends
  // the loading line, the first counts the counts' one.
  await page.evaluate(() => {
    const { views } = window.__vtShell;
    const stream = views.pages.streamPage;
    const draw = views.results.renderCounts;
    const held = [];
    views.pages.streamPage = (payload) => held.push(() => stream(payload));
    views.results.renderCounts = (counts) => held.push(() => draw(counts));
    window.__releasePages = () => {
      views.pages.streamPage = stream;
      views.results.renderCounts = draw;
      for (const release of held) release();
    };
  });
  await page.setInputFiles('#file', [pdfFile('a.pdf'), textFile('notes.txt')]);
  await wait(page, () => window.__vtShell.state.openKey === 'a.pdf:9');
  assert.equal(await page.inputValue('#file'), '', 'the picker is cleared');
  assert.deepEqual(await page.evaluate(() => ({
    landing: document.getElementById('landing').hidden,
    workspace: document.getElementById('workspace').hidden,
    library: document.getElementById('newBtn').hidden,
    analysing: window.__vtShell.state.analysingKey,
    busy: document.querySelector('#pdfPages .loading-text')?.textContent,
    counts: document.querySelector('#counts .loading-text')?.textContent,
  })), { landing: true, workspace: false, library: false, analysing: 'a.pdf:9', busy: 'Rendering pages…', counts: 'Computing counts…' });
  await page.evaluate(() => window.__releasePages());
  await wait(page, () => document.getElementById('tocStatus').textContent === 'Done · 8 sections');
  assert.equal(await page.evaluate(() => window.__vtShell.state.analysingKey), null);

  await dropFiles(page, [textFile('notes.txt')]);
  assert.equal(await page.evaluate(() => window.__vtShell.state.openKey), 'a.pdf:9', 'a text file alone does nothing');
  await dropFiles(page, [pdfFile('B.PDF', '')]);
  await wait(page, () => window.__vtShell.state.openKey === 'B.PDF:9');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('while the engine is not ready a drop only nudges the set-up card', async () => {
  const page = await pages.open();
  await page.evaluate(() => {
    window.__vtShell.views.setup.isReady = () => false;
  });
  await dropFiles(page, [pdfFile('a.pdf')]);
  assert.equal(await page.evaluate(() => document.getElementById('setupCard').classList.contains('nudge')), true);
  await wait(page, () => !document.getElementById('setupCard').classList.contains('nudge'));
  assert.deepEqual(await page.evaluate(() => ({
    workspace: document.getElementById('workspace').hidden,
    openKey: window.__vtShell.state.openKey,
    rows: document.querySelectorAll('#libRows tr').length,
  })), { workspace: true, openKey: '', rows: 0 });
  await page.close();
});

test('several PDFs show the library with a job row for each new one, run in the background', async () => {
  const page = await pages.open({ storage: libraryStorage(libraryRecord('b.pdf:9', { title: 'Already here' })) });
  await page.setInputFiles('#file', [pdfFile('a.pdf'), pdfFile('b.pdf'), pdfFile('c.pdf')]);
  const jobs = await page.evaluate(() => [...document.querySelectorAll('#libRows tr.lib-job')].map((r) => r.dataset.key));
  assert.deepEqual(jobs, ['a.pdf:9', 'c.pdf:9']);
  assert.equal(await page.evaluate(() => document.getElementById('landing').hidden), false);
  await wait(page, () => document.querySelectorAll('#libRows tr.lib-row').length === 3, null);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#libRows tr.lib-job').length), 0);
  assert.equal(await page.evaluate(() => window.__vtShell.state.openKey), '', 'background runs open nothing');
  await page.close();
});

test('switching manuscripts mid-run keeps views apart', async () => {
  const second = libraryRecord('second.pdf:10', { title: 'Second manuscript', pagesRead: 60, pagesTotal: 75 });
  const page = await pages.open({ storage: libraryStorage(second) });
  await spyOnViews(page, [
    'pages.streamPage', 'contents.setTitle', 'contents.addSection', 'contents.render', 'contents.setStage',
    'results.renderCounts', 'results.setCrossCheck', 'results.setArticle', 'article.buildArticleSheet', 'library.render',
  ]);
  await page.setInputFiles('#file', [pdfFile('a.pdf')]);
  await wait(page, () => window.__vtCalls.some(([name]) => name === 'pages.streamPage'));
  await page.click('#newBtn');
  await mark(page, 'switched');
  await openFromLibrary(page, 'second.pdf:10');
  const notice = 'Read the first 60 of 75 pages. Pages after 60 are not in the checks, the counts or the article.';
  assert.equal(await page.textContent('#paneNotice'), notice);

  // The first run ends (its record is stored and the library redrawn), then the second's pages load.
  await wait(page, () => window.__vtShell.library.getRecord('a.pdf:9') !== null);
  await wait(page, () => document.querySelectorAll('#pdfPages .pdf-page-wrap').length === 3);
  const log = await calls(page);
  const after = log.slice(log.findIndex(([name]) => name === 'mark'));
  const firstRunEnd = after.findIndex(([name]) => name === 'library.render');
  assert.ok(firstRunEnd > 0, 'the library is redrawn when the first run ends');
  const duringFirstRun = after.slice(1, firstRunEnd);
  const leaks = duringFirstRun.filter(([name, arg]) => name === 'pages.streamPage' || name === 'contents.addSection'
    || name === 'contents.setStage' || String(arg).startsWith(SAMPLE_TITLE_START) || arg === 'a.pdf:9');
  assert.deepEqual(leaks, [], 'nothing of the first run reaches the second workspace');
  assert.ok(duringFirstRun.some(([name, arg]) => name === 'article.buildArticleSheet' && arg === 'second.pdf:10'));
  const secondPages = after.slice(firstRunEnd).filter(([name]) => name === 'pages.streamPage');
  assert.equal(secondPages.length, 3, 'the second manuscript loads its own pages after the first run');

  assert.deepEqual(await page.evaluate(() => ({
    openKey: window.__vtShell.state.openKey,
    analysing: window.__vtShell.state.analysingKey,
    status: document.getElementById('tocStatus').textContent,
    notice: document.getElementById('paneNotice').textContent,
    rows: [...document.querySelectorAll('#libRows tr.lib-row')].map((r) => r.dataset.key).sort(),
  })), {
    openKey: 'second.pdf:10',
    analysing: null,
    status: '2 sections · from library',
    notice,
    rows: ['a.pdf:9', 'second.pdf:10'],
  });
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('opening from the library: stored results at once, an earlier engine re-analyses, and the pages notice', async () => {
  const records = [
    libraryRecord('full.pdf:1', { pagesRead: 75, pagesTotal: 75 }),
    libraryRecord('none.pdf:2', { pagesRead: 0, pagesTotal: 75 }),
    libraryRecord('long.pdf:3', { pagesRead: 60, pagesTotal: 75 }),
    libraryRecord('old.pdf:4', { crosscheck: { references: [{ text: 'A plain list' }] } }),
    libraryRecord('gap.pdf:5', { pagesRead: 7, pagesTotal: 7, pagesUnread: [5] }),
    libraryRecord('gaps.pdf:6', { pagesRead: 60, pagesTotal: 75, pagesUnread: [2, 5, 7] }),
  ];
  const page = await pages.open({ storage: libraryStorage(...records) });
  // Every text the page column's loading line shows, in order.
  await page.evaluate(() => {
    window.__loadingTexts = [];
    new MutationObserver(() => {
      const text = document.querySelector('#pdfPages .loading-text')?.textContent;
      if (text && text !== window.__loadingTexts.at(-1)) window.__loadingTexts.push(text);
    }).observe(document.getElementById('pdfPages'), { childList: true, subtree: true, characterData: true });
  });
  // [key, pages notice, contents status right after opening, first loading line]
  const cases = [
    ['full.pdf:1', '', '2 sections · from library', 'Loading pages…'],
    ['none.pdf:2', '', '2 sections · from library', 'Loading pages…'],
    ['long.pdf:3', 'Read the first 60 of 75 pages. Pages after 60 are not in the checks, the counts or the article.',
      '2 sections · from library', 'Loading pages…'],
    // re-analysed: the progress card stands in the status area
    ['old.pdf:4', '', 'Reading the manuscript', 'Updating this manuscript to the latest engine…'],
    ['gap.pdf:5', 'Page 5 could not be read and is not in the checks, the counts or the article.',
      '2 sections · from library', 'Loading pages…'],
    ['gaps.pdf:6', 'Read the first 60 of 75 pages. Pages after 60 are not in the checks, the counts or the article. '
      + 'Pages 2, 5 and 7 could not be read and are not in the checks, the counts or the article.',
      '2 sections · from library', 'Loading pages…'],
  ];
  for (const [key, notice, status, loading] of cases) {
    await page.evaluate(() => {
      window.__loadingTexts = [];
    });
    await openFromLibrary(page, key);
    assert.deepEqual(await page.evaluate(() => ({
      notice: document.getElementById('paneNotice').hidden ? '' : document.getElementById('paneNotice').textContent,
      status: document.querySelector('#tocStatus .task-card')?.getAttribute('aria-label') ?? document.getElementById('tocStatus').textContent,
      loading: window.__loadingTexts[0],
    })), { notice, status, loading }, key);
    if (key === 'old.pdf:4') {
      assert.equal(await page.evaluate(() => window.__vtShell.state.analysingKey), 'old.pdf:4');
      await wait(page, () => window.__vtShell.state.analysingKey === null);
      assert.match(await page.evaluate(() => window.__vtShell.library.getRecord('old.pdf:4').title), /^Evening light/);
    } else {
      await wait(page, () => document.querySelector('#pdfPages .loading-block') === null);
      assert.equal(await page.evaluate(() => window.__vtShell.state.articleState), 'ready');
    }
    await page.click('#newBtn');
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a link to the web that opens a new window goes to the shell, any other is left alone', async () => {
  const page = await pages.open();
  const seen = await page.evaluate(() => {
    const prevented = [];
    window.addEventListener('click', (event) => {
      prevented.push(event.defaultPrevented);
      event.preventDefault();
    });
    for (const [href, target] of [['https://example.org/a', '_blank'], ['http://example.org/b', '_blank'],
      ['https://example.org/c', ''], ['mailto:x@example.org', '_blank']]) {
      const link = document.createElement('a');
      link.href = href;
      link.target = target;
      document.body.append(link);
      link.click();
      link.remove();
    }
    return prevented;
  });
  assert.deepEqual(seen, [true, true, false, false]);
  await wait(page, () => (window.__vtOpenedUrls ?? []).length === 2);
  assert.deepEqual(await page.evaluate(() => window.__vtOpenedUrls), ['https://example.org/a', 'http://example.org/b']);
  await page.close();
});
