// The boot page in headless Chromium, served with the policy header the shell sends.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launchChromium } from '../support/chromium.mjs';
import { frontendRoot, manifest, startServer } from '../support/static-server.mjs';

const DOT_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

let app;
let other;
let browser;

// The boot page with its main module swapped for a failing fixture; policy and boot script unchanged.
async function failingPage(fixture) {
  const page = await readFile(path.join(frontendRoot, 'dist/index.html'), 'utf8');
  const policy = (await manifest()).find((a) => a.path === '/index.html').policy;
  const body = page.replace(/src="\/assets\/index-\w+\.js"/, `src="/fixtures/${fixture}"`);
  assert.notEqual(body, page);
  return { body, headers: { 'Content-Security-Policy': policy } };
}

async function fixture(name) {
  return { body: await readFile(path.join(frontendRoot, 'test/fixtures', name)) };
}

before(async () => {
  app = await startServer({
    '/fail/throwing.html': () => failingPage('throwing-main.js'),
    '/fail/rejecting.html': () => failingPage('rejecting-main.js'),
    '/fixtures/throwing-main.js': () => fixture('throwing-main.js'),
    '/fixtures/rejecting-main.js': () => fixture('rejecting-main.js'),
  });
  other = await startServer({ '/dot.png': () => ({ body: DOT_PNG }) });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await app?.close();
  await other?.close();
});

async function bootedPage() {
  const page = await browser.newPage();
  await page.goto(`${app.origin}/index.html`);
  await page.waitForFunction(() => window.__vtBooted === true, null, { timeout: 10000 });
  return page;
}

// [id, starts hidden]
const REGIONS = [
  ['splash', true], ['app', false], ['landing', false], ['folderNav', false], ['newFolderBtn', false],
  ['aboutBtn', false], ['libViewTitle', false], ['libSelect', true], ['pickBtn', false], ['file', true],
  ['libSelectBar', true], ['libSelectCount', false], ['libSelectAll', false], ['libSelectRemove', false],
  ['libSelectDone', false], ['setupCard', true], ['setupTasks', false], ['setupError', true],
  ['setupErrorText', false], ['setupRetry', false], ['welcomeCard', true], ['welcomePick', false],
  ['welcomeRam', false], ['welcomeDismiss', false], ['dropzone', true], ['dzPick', false], ['libEmpty', true],
  ['libTable', true], ['libRows', false], ['workspace', true], ['leftBar', false], ['tocTitleRow', false],
  ['toc', false], ['tocStatus', false], ['tocToggle', true], ['newBtn', true], ['formatBtn', true],
  ['findToggle', true], ['findBar', true], ['findInput', false], ['findCount', false], ['findPrev', false],
  ['findNext', false], ['findClose', false], ['pdfPages', false], ['articleView', true], ['pageProgress', true],
  ['paneHeading', false], ['explainToggle', false], ['paneLede', false], ['paneNotice', true],
  ['reviewSummary', true], ['counts', false], ['checksPlugins', false], ['guidelineSummary', true],
  ['guidelinesPlugins', false], ['browseGuidesBtn', false], ['aiReviewSummary', true], ['aiReviewCards', false],
  ['stylesPanel', false], ['similarPanel', false], ['numbersPanel', false], ['chatCopy', true],
  ['chatClear', true], ['chatMessages', false], ['chatExamples', false], ['chatAnchor', true],
  ['chatInput', false], ['chatSend', false], ['cmtTab-notes', false], ['cmtTab-bookmarks', false],
  ['bmCount', false], ['cmtPage-notes', false], ['notepad', false], ['notepadStatus', false],
  ['cmtPage-bookmarks', true], ['bmHelper', false], ['bmList', false], ['questionsPage', false],
  ['formCreateBtn', false], ['formEditor', true], ['formList', false], ['moreBtn', false], ['moreMenu', true],
  ['issuesReportBtn', true], ['checksToolsBtn', false], ['resultsPanel', true], ['resultsTitle', false],
  ['resultsBack', true], ['resultsClose', false], ['resultsMeta', false], ['resultsBody', false],
  ['resultsBackdrop', true], ['issuesModal', true], ['reportsTitle', false], ['reportsTipToggle', false],
  ['issuesClose', false], ['reportsTabs', false], ['reportsScope', false], ['issuesStatus', false],
  ['issuesCopy', false], ['issuesSavePdf', false], ['reportsEmail', false], ['reportsDownload', false],
  ['reportsTip', true], ['issuesBody', false], ['issuesBackdrop', true], ['checksModal', true],
  ['checksModalClose', false], ['checksTitle', false], ['checksFacets', false], ['checksPluginList', false],
  ['checksBackdrop', true], ['guidesModal', true], ['guidesModalClose', false], ['guidesTitle', false],
  ['guidesSearch', false], ['guidesFacets', false], ['guidesPaneTitle', false], ['guidesBody', false],
  ['guidesBackdrop', true], ['runModal', true], ['runClose', false], ['runBody', false], ['runBackdrop', true],
];

test('the page boots with every region of the boot page in place', async () => {
  const page = await bootedPage();
  // The regions as served: once booted, the shell shows and hides them as its state asks.
  const found = await page.evaluate(async (regions) => {
    const served = new DOMParser().parseFromString(await (await fetch('/index.html')).text(), 'text/html');
    return regions.map(([id]) => {
      const all = served.querySelectorAll(`[id="${id}"]`);
      return [id, all.length === 1 ? all[0].hasAttribute('hidden') : `${all.length} elements`];
    });
  }, REGIONS);
  assert.deepEqual(found, REGIONS);

  const facts = await page.evaluate(() => ({
    bootScriptRan: typeof window.__vtShowError === 'function',
    lang: document.documentElement.lang,
    title: document.title,
    placeholders: document.querySelectorAll('i[data-icon]').length,
    // the boot page's own icons, not those the library draws into its folder list and rows, nor
    // those of the selection toolbar, the comment notices and the question-set guide
    icons: [...document.querySelectorAll('svg.bi[viewBox="0 0 16 16"]')]
      .filter((svg) => !svg.closest('#folderNav, #libRows, .bm-float, .cmt-alert, #formList')).length,
    tips: document.querySelectorAll('#vtTip.vt-tip[role="tooltip"][hidden]').length,
    panels: [...document.querySelectorAll('.tab-panel')].map((p) => `${p.dataset.panel}${p.classList.contains('active') ? '*' : ''}`),
    tabs: [...document.querySelectorAll('.tab')].map((t) => t.dataset.tab),
    activeTab: document.querySelector('.rail .tab.active')?.dataset.tab,
    resizers: [...document.querySelectorAll('.resizer')].map((r) => `${r.dataset.resize}:${r.title}`),
    file: [document.getElementById('file').accept, document.getElementById('file').multiple],
    texts: ['libViewTitle', 'pickBtn', 'chatSend', 'browseGuidesBtn', 'checksTitle', 'guidesTitle', 'reportsTitle']
      .map((id) => document.getElementById(id).textContent.trim()),
    placeholdersText: ['findInput', 'chatInput', 'notepad', 'guidesSearch'].map((id) => document.getElementById(id).placeholder),
    runTitle: document.querySelector('#runModal .run-title')?.textContent,
    splashHidden: document.getElementById('splash').getAttribute('aria-hidden'),
    resultsHidden: document.getElementById('resultsPanel').getAttribute('aria-hidden'),
    removeDisabled: document.getElementById('libSelectRemove').disabled,
    formatPressed: document.getElementById('formatBtn').getAttribute('aria-pressed'),
    rail: document.querySelector('nav.rail')?.getAttribute('aria-label'),
  }));
  assert.deepEqual(facts, {
    bootScriptRan: true,
    lang: 'en',
    title: 'vantorel-local',
    placeholders: 0,
    icons: facts.icons,
    tips: 1,
    panels: ['counts*', 'guidelines', 'review', 'styles', 'similar', 'numbers', 'chat', 'comment', 'questions'],
    tabs: ['counts', 'guidelines', 'comment', 'review', 'styles', 'similar', 'numbers', 'chat', 'questions'],
    activeTab: 'counts',
    resizers: ['left:Drag to resize', 'right:Drag to resize'],
    file: ['application/pdf', true],
    texts: ['All manuscripts', 'Open a PDF…', 'Send', 'Browse guidelines', 'Customize', 'Guidelines', 'Reports'],
    placeholdersText: ['Find in document…', 'Ask about this manuscript…', 'Open a manuscript to take notes.', 'Find a guideline'],
    runTitle: 'Analysis runs',
    splashHidden: 'true',
    resultsHidden: 'true',
    removeDisabled: true,
    formatPressed: 'true',
    rail: 'Review',
  });
  const source = await readFile(path.join(frontendRoot, 'index.html'), 'utf8');
  assert.equal(facts.icons, source.match(/<i data-icon="/g).length);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the policy blocks inline scripts and other origins, and admits data and blob images', async () => {
  const page = await bootedPage();
  const result = await page.evaluate(async ({ other, png }) => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(`${e.effectiveDirective} ${e.blockedURI}`));
    const loads = (src) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth > 0);
      img.onerror = () => resolve(false);
      img.src = src;
    });
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true;';
    document.head.append(script);
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const out = {
      dataImage: await loads(`data:image/png;base64,${png}`),
      blobImage: await loads(URL.createObjectURL(new Blob([bytes], { type: 'image/png' }))),
      otherImage: await loads(`${other}/dot.png`),
      otherFetch: await fetch(`${other}/dot.png`).then(() => 'fetched', () => 'blocked'),
      inlineRan: window.__inlineRan === true,
    };
    await new Promise((r) => setTimeout(r, 50));
    return { ...out, violations: violations.sort() };
  }, { other: other.origin, png: DOT_PNG.toString('base64') });

  assert.deepEqual(result, {
    dataImage: true,
    blobImage: true,
    otherImage: false,
    otherFetch: 'blocked',
    inlineRan: false,
    violations: [`connect-src ${other.origin}/dot.png`, `img-src ${other.origin}/dot.png`, 'script-src-elem inline'],
  });
  await page.close();
});

async function errorPage(url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForSelector('pre', { timeout: 10000 });
  const shown = await page.evaluate(() => {
    const pre = document.querySelector('pre');
    const cs = getComputedStyle(pre);
    return {
      text: pre.textContent,
      markup: pre.children.length,
      bodyChildren: document.body.children.length,
      app: document.getElementById('app') !== null,
      style: [cs.color, cs.paddingTop, cs.fontSize, cs.lineHeight, cs.whiteSpace, cs.marginTop],
    };
  });
  await page.close();
  return shown;
}

test('a failure before boot replaces the page with the error', async () => {
  const thrown = await errorPage(`${app.origin}/fail/throwing.html`);
  assert.match(thrown.text,
    /^vantorel-local could not load:\n\n(Uncaught )?Error: main module failed\nhttp:\/\/127\.0\.0\.1:\d+\/fixtures\/throwing-main\.js:2$/);
  assert.deepEqual({ ...thrown, text: '' }, {
    text: '',
    markup: 0,
    bodyChildren: 1,
    app: false,
    style: ['rgb(148, 70, 90)', '24px', '13px', '19.5px', 'pre-wrap', '0px'],
  });

  const rejected = await errorPage(`${app.origin}/fail/rejecting.html`);
  assert.equal(rejected.text, 'vantorel-local could not load:\n\nthe engine answered nothing');

  const markup = '<b>bold</b> & <img src=x onerror="window.__hit=1">';
  const escaped = await errorPage(`${app.origin}/fail/throwing.html?message=${encodeURIComponent(markup)}`);
  assert.ok(escaped.text.includes(`Error: ${markup}\n`), escaped.text);
  assert.equal(escaped.markup, 0);
});

test('the same failures after boot leave the page alone', async () => {
  const page = await bootedPage();
  await page.evaluate(() => {
    setTimeout(() => { throw new Error('late failure'); });
    Promise.reject(new Error('late rejection'));
  });
  await page.waitForTimeout(200);
  const state = await page.evaluate(() => ({
    app: document.getElementById('app') !== null,
    pre: document.querySelectorAll('pre').length,
  }));
  assert.deepEqual(state, { app: true, pre: 0 });
  await page.close();
});
