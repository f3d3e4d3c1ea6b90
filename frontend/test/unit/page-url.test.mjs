import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pageOfUrl, sizedPageUrl } from '../../src/page-url.js';

test('a sharper page image is asked for in steps of 256 up to 4096, only when sharper by 5 %', () => {
  const base = 'vtpage://localhost/3/2.png';
  const cases = [
    [1000, base],
    [1024, base],
    [1100, `${base}?w=1280`],
    [1300, `${base}?w=1536`],
    [5000, `${base}?w=4096`],
    [0, base],
    [Number.NaN, base],
  ];
  for (const [wanted, url] of cases) assert.equal(sizedPageUrl(base, wanted, 1200), url, `wanted ${wanted}`);
  assert.equal(sizedPageUrl(`${base}?w=1536`, 2100, 1200), `${base}?w=2304`, 'the old size is replaced');
  const data = 'data:image/png;base64,AAAA';
  assert.equal(sizedPageUrl(data, 3000, 1200), data);
});

test('the page and generation are read from a page-store URL', () => {
  assert.deepEqual(pageOfUrl('vtpage://localhost/7/3.png'), { generation: 7, page: 3 });
  assert.deepEqual(pageOfUrl('vtpage://localhost/7/3.png?w=1536'), { generation: 7, page: 3 });
  assert.equal(pageOfUrl('data:image/png;base64,AAAA'), null);
  assert.equal(pageOfUrl(undefined), null);
});
