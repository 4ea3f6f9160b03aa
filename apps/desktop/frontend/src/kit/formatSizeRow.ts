// A page size as one line of text: "Letter (8.5 × 11 in)", or a custom size
// in the window's custom unit.
import { PAGE_SIZES, UNIT_SCALE, type PageSize, type Unit } from "../bindings";
import { t } from "../i18n/messages";

/** Two decimals at most, with a point and no trailing zeros. */
export function shortDecimal(value: number): string {
  return String(Math.round(value * 100) / 100);
}

const unitText = (unit: string) => t(unit === "Mm" ? "unit.mm" : "unit.in");

export function formatSizeRow(size: PageSize, customUnit: Unit): string {
  if (typeof size === "string") {
    const row = PAGE_SIZES.find((p) => p.size === size);
    const name = t(`options.page_size.${size.toLowerCase()}`);
    if (row === undefined) return name;
    return t("options.size_row", { name, w: String(row.w), h: String(row.h), unit: unitText(row.unit) });
  }
  const { w_pt, h_pt } = size.Custom;
  const scale = customUnit === "Mm" ? UNIT_SCALE.mm : UNIT_SCALE.inch;
  return t("options.size_row", {
    name: t("options.page_size.custom"),
    w: shortDecimal((w_pt ?? 0) / scale),
    h: shortDecimal((h_pt ?? 0) / scale),
    unit: unitText(customUnit),
  });
}
