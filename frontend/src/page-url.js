// Addresses of page images in the page store: "vtpage://localhost/{generation}/{page}.png",
// with "?w=" for a sharper rendering that the store makes on demand.

const STEP = 256;
const MAX_WIDTH = 4096;
const SLACK = 1.05;
const PAGE_PATH = /\/(\d+)\/(\d+)\.png(?:[?#].*)?$/;

// A sharper rendering of a page image for `wanted` device pixels, in steps of 256 up to 4096;
// the URL itself when that is not sharper than the base image by more than 5 %.
export function sizedPageUrl(url, wanted, baseWidth) {
  if (typeof url !== 'string' || !url.startsWith('vtpage:')) return url;
  const width = Math.min(MAX_WIDTH, Math.ceil(wanted / STEP) * STEP);
  if (!(width > 0) || width <= SLACK * baseWidth) return url;
  return `${url.split('?')[0]}?w=${width}`;
}

// {generation, page} of a page-store URL, or null.
export function pageOfUrl(url) {
  const match = PAGE_PATH.exec(String(url ?? ''));
  return match ? { generation: Number(match[1]), page: Number(match[2]) } : null;
}
