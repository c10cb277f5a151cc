#!/usr/bin/env bash
# Makes a signed release for the updater: the package (a .tar.gz of an install prefix with the
# version marker share/tarvik-skelmar/VERSION), its minisign signature and the manifest that the
# release endpoint serves as latest.json. The signing key is the releaser's own (minisign -G);
# no key is ever kept in the repository.
# Usage: bash scripts/make-release.sh --key SECRET_KEY --url-base https://host/path --out DIR
#                                     (--build BUILD_DIR | --prefix PREFIX_DIR --version X.Y.Z)
#                                     [--notes TEXT]
# Relative paths are taken from the folder the script is run in.
set -euo pipefail
key='' url_base='' out='' build='' prefix='' version='' notes=''
while [ $# -gt 0 ]; do
  case $1 in
    --key) key=$2; shift 2 ;;
    --url-base) url_base=${2%/}; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --prefix) prefix=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --notes) notes=$2; shift 2 ;;
    *) echo "[release] unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ -n "$key" ] && [ -n "$url_base" ] && [ -n "$out" ] || { echo "[release] --key, --url-base and --out are needed" >&2; exit 2; }
absolute() { case $1 in ''|/*) printf '%s' "$1" ;; *) printf '%s/%s' "$PWD" "$1" ;; esac; }
key=$(absolute "$key") out=$(absolute "$out") build=$(absolute "$build") prefix=$(absolute "$prefix")
case $url_base in https://*) ;; *) echo "[release] the package address must be https" >&2; exit 2 ;; esac

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
if [ -n "$build" ]; then
  version=${version:-$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")}
  cmake --install "$build" --prefix "$stage/prefix" >/dev/null
elif [ -n "$prefix" ]; then
  cp -a "$prefix" "$stage/prefix"
else
  echo "[release] --build or --prefix is needed" >&2; exit 2
fi
[[ $version =~ ^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)$ ]] || { echo "[release] version must be X.Y.Z" >&2; exit 2; }
mkdir -p "$stage/prefix/share/tarvik-skelmar"
printf '%s\n' "$version" > "$stage/prefix/share/tarvik-skelmar/VERSION"

case $(uname -m) in aarch64|arm64) arch=aarch64 ;; *) arch=x86_64 ;; esac
platform=linux-$arch
name=tarvik-skelmar-$version-$platform.tar.gz
mkdir -p "$out"
# Files and folders only, owned by nobody in particular.
(cd "$stage/prefix" && tar --create --gzip --owner=0 --group=0 --numeric-owner --format=gnu \
   --file "$stage/$name" -- *)
mv "$stage/$name" "$out/$name"
minisign -S -s "$key" -m "$out/$name" -x "$out/$name.minisig" -t "tarvik-skelmar $version $platform" >/dev/null
VERSION=$version NOTES=$notes URL="$url_base/$name" PLATFORM=$platform SIGNATURE=$(base64 -w0 "$out/$name.minisig") \
  node -e '
    const e = process.env;
    const manifest = { version: e.VERSION, notes: e.NOTES || null, pub_date: new Date().toISOString().replace(/\.\d+Z$/, "Z"),
                       platforms: { [e.PLATFORM]: { url: e.URL, signature: e.SIGNATURE } } };
    process.stdout.write(JSON.stringify(manifest, null, 2) + "\n");' > "$out/latest.json"
echo "[release] $out/$name, its signature and $out/latest.json for $platform"
