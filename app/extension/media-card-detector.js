'use strict';

// Finds the media on a page: <video> elements, and the cards that sites build
// around a video thumbnail (a link to a video page with an image and, usually,
// a duration label). Loaded before content.js, which reaches it through the
// content scripts' shared global scope.
(function (global) {
  // Smaller media are previews, avatars or icons.
  const MIN_MEDIA_WIDTH = 120;
  const MIN_MEDIA_HEIGHT = 68;
  // How far above a thumbnail link a card's outer element is looked for.
  const MAX_CARD_DEPTH = 4;
  const CARD_SELECTOR = [
    'article',
    'li',
    '[role="article"]',
    '[role="listitem"]',
    '[class*="card" i]',
    '[class*="tile" i]',
    '[class*="item" i]',
  ].join(',');
  const VIDEO_PATH_PATTERN = /(^|\/)(watch|video|videos|clip|clips|reel|reels|shorts|embed|v)(\/|$|\?)|\/watch\?/i;
  const DURATION_PATTERN = /^\s*(\d{1,2}:)?\d{1,2}:\d{2}\s*$/;

  function isLargeEnough(element) {
    const box = element.getBoundingClientRect();
    return box.width >= MIN_MEDIA_WIDTH && box.height >= MIN_MEDIA_HEIGHT;
  }

  function isDurationText(text) {
    return DURATION_PATTERN.test(text);
  }

  function looksLikeVideoUrl(href, baseUrl) {
    let url;
    try {
      url = new URL(href, baseUrl);
    } catch {
      return false;
    }
    return (url.protocol === 'https:' || url.protocol === 'http:') &&
      VIDEO_PATH_PATTERN.test(url.pathname + url.search);
  }

  function hasDurationLabel(element) {
    for (const candidate of element.querySelectorAll('span, div, time, p')) {
      if (candidate.childElementCount === 0 && isDurationText(candidate.textContent)) {
        return true;
      }
    }
    return false;
  }

  // The outermost element near `start` that looks like a card, or the start's
  // parent when none does.
  function cardAround(start) {
    let card = null;
    let element = start.parentElement;
    for (let depth = 0; element && element !== element.ownerDocument.body && depth < MAX_CARD_DEPTH; depth++) {
      if (element.matches(CARD_SELECTOR)) {
        card = element;
      }
      element = element.parentElement;
    }
    return card || start.parentElement;
  }

  // Every media card below `root`, once each, in document order:
  // { container, media, kind } where kind is "video" or "thumbnail" and
  // container is the element that can hold an overlay.
  function findMediaCards(root) {
    const cards = [];
    const containers = new Set();
    const add = (container, media, kind) => {
      if (container && !containers.has(container)) {
        containers.add(container);
        cards.push({ container, media, kind });
      }
    };

    for (const video of root.querySelectorAll('video')) {
      // A video cannot hold other elements, so its parent carries the overlay.
      if (isLargeEnough(video)) {
        add(video.parentElement, video, 'video');
      }
    }
    const baseUrl = root.baseURI || (root.ownerDocument && root.ownerDocument.baseURI);
    for (const image of root.querySelectorAll('a[href] img')) {
      const link = image.closest('a[href]');
      if (!isLargeEnough(image) || !looksLikeVideoUrl(link.getAttribute('href'), baseUrl)) {
        continue;
      }
      const card = cardAround(link);
      if (card && (hasDurationLabel(card) || link.querySelector('video'))) {
        add(card, image, 'thumbnail');
      }
    }
    return cards;
  }

  global.VidlarkMediaCardDetector = Object.freeze({ findMediaCards, isDurationText, looksLikeVideoUrl });
})(globalThis);
