// Numbers as the option fields show them: points converted to the page
// size's unit, two decimals at most, and typed text read back strictly
// ("12,5" is a number, "1e3" and "12 mm" are not).
import { UNIT_SCALE, type ConvertOptions, type PageSize, type Unit } from "../bindings";
import { checkUnit } from "../controllers/optionsController";
import { shortDecimal } from "../kit/formatSizeRow";
import { initialWindowState } from "../store/windowState";

export const unitScale = (unit: Unit): number => (unit === "Mm" ? UNIT_SCALE.mm : UNIT_SCALE.inch);

export const pointsToUnit = (pt: number, unit: Unit): number => pt / unitScale(unit);

export const unitToPoints = (value: number, unit: Unit): number => value * unitScale(unit);

/** A named size's own unit, else the custom unit: the one the check reads numbers in. */
export function pageSizeUnit(size: PageSize, customUnit: Unit): Unit {
  return checkUnit({ ...initialWindowState, customUnit }, { page_size: size } as ConvertOptions);
}

/** Points shown in `unit`: 8.5, 210, 0.39. */
export const formatInUnit = (pt: number, unit: Unit): string => shortDecimal(pointsToUnit(pt, unit));

export const unitShortName = (unit: Unit): string => (unit === "Mm" ? "unit.mm" : "unit.in");

const plainNumber = /^-?(?:\d+(?:\.\d*)?|\.\d+)$/;

/** The number a field's text stands for, or null when it is not one. */
export function parseNumber(text: string): number | null {
  const normal = text.trim().replace(",", ".");
  if (!plainNumber.test(normal)) return null;
  const value = Number(normal);
  return Number.isFinite(value) ? value : null;
}
