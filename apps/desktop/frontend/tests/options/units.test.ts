import { describe, expect, it } from "vitest";
import { formatInUnit, pageSizeUnit, parseNumber, pointsToUnit, unitToPoints } from "../../src/options";

describe("number parsing", () => {
  it.each([
    ["12,5", 12.5],
    [" 12.5 ", 12.5],
    ["8.50", 8.5],
    ["-3", -3],
    ["7.", 7],
    [".5", 0.5],
    ["-,5", -0.5],
    ["0", 0],
    ["1,5,0", null],
    ["1e3", null],
    ["12 mm", null],
    ["", null],
    ["   ", null],
    ["+4", null],
    ["1.2.3", null],
    ["-", null],
    [".", null],
    ["0x10", null],
    ["Infinity", null],
    ["NaN", null],
    ["1".padEnd(400, "0"), null],
  ])("%j → %s", (text, value) => {
    expect(parseNumber(text)).toBe(value);
  });

  // A seeded generator, so that a failure can be replayed.
  function random(seed: number) {
    let s = seed >>> 0;
    return () => {
      s = (Math.imul(s ^ (s >>> 15), 0x2c1b3c6d) + 0x6d2b79f5) >>> 0;
      return s / 2 ** 32;
    };
  }

  it("reads back every formatted value, with a point or a comma, padded or not", () => {
    const next = random(58);
    for (let i = 0; i < 5000; i++) {
      const value = Math.round((next() - 0.3) * 1e6) / 100;
      const written = String(value);
      const text = (next() < 0.5 ? written : written.replace(".", ",")).padStart(written.length + (i % 3), " ");
      expect(parseNumber(text)).toBe(value);
    }
  });

  it("never throws, and answers a finite number only for plain decimal text", () => {
    const next = random(31);
    const alphabet = "0123456789.,-+eE x";
    for (let i = 0; i < 20000; i++) {
      let text = "";
      const length = Math.floor(next() * 8);
      for (let j = 0; j < length; j++) text += alphabet[Math.floor(next() * alphabet.length)];
      const value = parseNumber(text);
      const plain = /^\s*-?(\d+([.,]\d*)?|[.,]\d+)\s*$/.test(text);
      expect(value !== null, text).toBe(plain);
      if (value !== null) expect(Number.isFinite(value)).toBe(true);
      if (/[eE+x]/.test(text.trim())) expect(value).toBeNull();
    }
  });
});

describe("units", () => {
  it("converts and formats to two decimals at most", () => {
    expect(formatInUnit(612, "Inch")).toBe("8.5");
    expect(formatInUnit(210 * 2.834645669291339, "Mm")).toBe("210");
    expect(formatInUnit(28, "Inch")).toBe("0.39");
    expect(formatInUnit(612, "Mm")).toBe("215.9");
    expect(formatInUnit(792, "Mm")).toBe("279.4");
    expect(pointsToUnit(unitToPoints(12.5, "Mm"), "Mm")).toBeCloseTo(12.5, 12);
  });

  it("a page size's unit: a named size's own, a custom size the custom unit", () => {
    expect(pageSizeUnit("A4", "Inch")).toBe("Mm");
    expect(pageSizeUnit("Letter", "Mm")).toBe("Inch");
    expect(pageSizeUnit({ Custom: { w_pt: 1, h_pt: 1 } }, "Mm")).toBe("Mm");
  });
});
