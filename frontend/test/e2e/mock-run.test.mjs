// The mock core in headless Chromium: with no shell bridge on the page, a sample run goes through
// the adapter, the queue and the recorder and lands in the library kept in local storage.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchChromium } from '../support/chromium.mjs';
import { harnessRoutes } from '../support/harness.mjs';
import { startServer } from '../support/static-server.mjs';

let app;
let browser;

before(async () => {
  app = await startServer(await harnessRoutes('', 'test/e2e/mock-harness.js'));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await app?.close();
});

async function harnessPage(query = '') {
  const page = await browser.newPage();
  await page.goto(`${app.origin}/harness.html${query}`);
  await page.waitForFunction(() => window.vtCore !== undefined, null, { timeout: 10000 });
  return page;
}

test('the sample run stores a record', async () => {
  const page = await harnessPage('?mockPageDelay=10&tableDelay=40&mockTableContinued=1');
  const seen = await page.evaluate(async () => {
    const { core, recorder, library, runHistory } = window.vtCore;
    const file = new File([new Uint8Array([37, 80, 68, 70, 45])], 'sample.pdf', { type: 'application/pdf' });
    const meta = { pdfKey: `${file.name}:${file.size}`, name: file.name, size: file.size };
    const views = [];
    const view = Object.fromEntries(['status', 'stage', 'page', 'section', 'sections', 'article', 'table', 'tableSeat',
      'docText', 'counts', 'crosscheck', 'done', 'error'].map((name) => [name, () => views.push(name)]));
    const live = [];
    view.section = () => live.push(recorder.liveSections(meta.pdfKey).length);
    const record = await recorder.run(meta, (hooks) => core.analyze(file, hooks, { toc: true }), view, { front: true });
    return {
      isMock: core.isMock,
      views: [...new Set(views)],
      live,
      liveAfter: recorder.liveSections(meta.pdfKey),
      returned: record.title,
      stored: JSON.parse(localStorage.getItem('vt_doriv_analysis_v1')),
      listed: library.listRecords().map((r) => r.pdfKey),
      history: runHistory(library.listRecords(), recorder.sessionRuns).map((r) => [r.key, r.error, r.steps.length]),
    };
  });
  assert.equal(seen.isMock, true);
  assert.deepEqual(seen.views, ['stage', 'status', 'page', 'counts', 'docText', 'sections', 'crosscheck', 'article', 'tableSeat', 'table', 'done']);
  assert.deepEqual(seen.live, [1, 2, 3, 4, 5, 6, 7, 8], 'the live sections grow while the run goes on');
  assert.equal(seen.liveAfter, null);
  assert.deepEqual(Object.keys(seen.stored), ['sample.pdf:5']);
  const record = seen.stored['sample.pdf:5'];
  assert.equal(record.title, seen.returned);
  assert.match(record.title, /randomised crossover trial/);
  assert.deepEqual([record.pdfKey, record.name, record.size], ['sample.pdf:5', 'sample.pdf', 5]);
  assert.ok(Math.abs(record.analyzedAt - Date.now()) < 60_000, 'analyzedAt is wall-clock time');
  assert.equal(record.sections.length, 8);
  assert.equal(record.counts.authorsPending, false);
  assert.equal(record.crosscheck.references.references.length, 8);
  assert.equal(record.engine.parser, 148);
  assert.ok(record.ledger.length > 0);
  const table = record.article.displayItems.find((d) => d.kind === 'table');
  assert.equal(table.typeset.columns, 3);
  assert.equal(table.continued.length, 1);
  assert.equal(record.run.error, null);
  assert.ok(record.run.ms >= 2500, `the run took ${record.run.ms} ms`);
  assert.deepEqual(record.run.steps.map((s) => s.text), ['Rendering pages…']);
  assert.ok(record.run.steps[0].at >= 0);
  assert.deepEqual(seen.listed, ['sample.pdf:5']);
  assert.deepEqual(seen.history, [['sample.pdf:5', null, 1]]);

  // A new page finds the record in its library.
  const reloaded = await harnessPage();
  const titles = await reloaded.evaluate(async () => {
    await window.vtCore.library.loadLibrary();
    return window.vtCore.library.listRecords().map((r) => r.title);
  });
  assert.deepEqual(titles, [record.title]);
  assert.deepEqual([...page.problems, ...reloaded.problems], []);
  await page.close();
  await reloaded.close();
});

test('outside the shell, exports download in the browser and links are recorded', async () => {
  const page = await harnessPage('?testHooks=1');
  const [download, answer] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate(() => window.vtCore.core.saveExport('Vantorel Report - sample.html', '<p>report</p>')),
  ]);
  assert.equal(answer, '(browser download) Vantorel Report - sample.html');
  assert.equal(download.suggestedFilename(), 'Vantorel Report - sample.html');
  const facts = await page.evaluate(async () => {
    const { core } = window.vtCore;
    await core.openUrl('https://example.org/work');
    return { opened: window.__vtOpenedUrls, pageData: await core.pageDataUrl(1, 1), engine: (await core.engineStatus()).stage };
  });
  assert.deepEqual(facts, { opened: ['https://example.org/work'], pageData: null, engine: 3 });
  assert.deepEqual(page.problems, []);
  await page.close();
});
