// Journal styles in the real window: choosing APA sends the printed reference list through the
// application's read_reference_fields to the model stand-in, in batches of eight; the restyled
// list appears and the record keeps its complete fields across a restart.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/article-2col.pdf');
const PROMPT = 'entries from the reference list of a scientific manuscript';

// The fixture's reference list, as its source prints it.
const PRINTED = [
  'Okafor N, Lindgren P, Watts H. Sleep disturbance and falls in residential aged care: a cohort study. J Geriatr Sleep Med. 2018;12(3):145-52',
  'Brandt E, Moreau L. Evening light and melatonin suppression in adults over seventy. Chronobiol Rep. 2016;8:211-19',
  'Hallström K, Idowu A, Pereira M. Circadian phase and fragile sleep in later life. Sleep Ageing. 2019;4(2):77-86',
  'Kowalczyk D, Ferris T. Hypnotic prescribing in nursing homes over two decades. Drugs Older Adults. 2020;15:301-10',
  'Naidoo S, Castell R. Morning bright light for residents with dementia: a pilot study. Light Health. 2017;3:55-63',
  'Tanaka Y, Ross G, Abebe W. Bright light therapy and sleep in care homes: a randomised trial. Int J Care Res. 2015;22(4):401-9',
  'Oyelaran B, Svensson J. Timed light exposure in long-term care: a systematic review. Rev Ageing Res. 2021;9:12-24',
  'Marchetti F, Dunn C. Structured daytime activity and night-time sleep in residential care. Age Act. 2014;6:88-95',
  'Ellery J, Quist M, Haddad N. Night-time noise in nursing homes and resident sleep. Environ Care. 2013;11:140-8',
  'Rautio S, Blom A. Meal and medication timing in long-term care. Nutr Older Pers. 2019;7(1):33-41',
  'Achterberg L, Mensah K, O\'Dell P. A multicomponent sleep programme for care homes: cluster trial. Sleep Ageing. 2022;7(3):190-201',
  'Whitcombe R, Laine E. Costs of falls and low mood in residential aged care. Health Econ Ageing. 2020;5:60-72',
];
const ENTRY = /^(.+?)\. (.+?)\. (.+)\. (\d{4});(\d+)(?:\((\d+)\))?:(\S+)$/;

// The model's split of every entry; the back end keeps the ones of the batch it asked.
const REFS = PRINTED.map((line, i) => {
  const [, authors, title, container, year, volume, issue, pages] = ENTRY.exec(line);
  return {
    n: i + 1, type: 'article', authors: authors.split(', ').map((a) => a.split(' ')), year, title, container, volume, pages,
    ...(issue ? { issue } : {}),
  };
});

const suite = realWindowSuite({ chat: [{ contains: PROMPT, json: { refs: REFS } }] });

test('APA reads the reference list through the back end and keeps the fields after a restart', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  await win.click('#checksToolsBtn');
  await win.click('.checks-facet[data-facet="Reading"]');
  await win.click('.checks-row[data-plugin="journal-styles"] .checks-switch');
  await win.click('#checksModalClose');
  await win.evaluate(() => window.__vtShell.rail.openPlace('styles'));
  await win.click('.sty-option[data-style="apa"]');
  const note = await win.waitFor(() => {
    const text = document.querySelector('.article-sheet .art-cite-note')?.textContent ?? '';
    return text.startsWith('APA 7 citations') ? text : null;
  }, { what: 'the APA note', timeout: 120_000 });
  assert.match(note, /: 12 of 12 references and \d+ of \d+ citations found are restyled;/);
  const sheet = await win.evaluate(() => ({
    cites: document.querySelectorAll('.article-sheet .art-cite').length,
    first: document.querySelector('.art-refs-list li').textContent,
  }));
  assert.ok(sheet.cites > 0, 'citations are author-date spans');
  assert.match(sheet.first, /^Achterberg, L\., Mensah, K\., & O'Dell, P\. \(2022\)\. A multicomponent/);
  const asked = (await win.modelRequests()).filter((r) => r.path === '/api/chat' && JSON.stringify(r.body).includes(PROMPT));
  assert.equal(asked.length, 2, 'twelve entries are two batches');

  await win.restart();
  await win.click(`#libRows tr.lib-row[data-key="${key}"] td:nth-child(3)`);
  await win.waitFor((k) => window.__vtShell.state.openKey === k, { args: [key], what: 'the manuscript to open' });
  const stored = await win.evaluate((k) => window.__vtShell.library.getRecord(k).referenceFields, key);
  assert.equal(stored.complete, true);
  assert.equal(stored.outcomes.filter((o) => o.fields).length, 12);
});
