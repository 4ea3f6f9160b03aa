// Imported images are their served address.
declare module "*.png" {
  const url: string;
  export default url;
}
