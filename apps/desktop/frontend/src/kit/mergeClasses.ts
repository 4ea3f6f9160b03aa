// Class names joined, empty ones skipped; where two utilities set the same
// property the later one wins, so a caller's classes override a component's.
import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

export type { ClassValue };

export function mergeClasses(...classes: ClassValue[]): string {
  return twMerge(clsx(classes));
}
