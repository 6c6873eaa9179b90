#!/bin/sh
# Writes the installation record by which fenlow-maintenance finds an installation:
#   write-install-record.sh <installation folder> <product code>
# The record is $XDG_CONFIG_HOME/fenlow/uninstall.ini (~/.config/fenlow/uninstall.ini), Shift-JIS
# like every ini file of the programs, one section named by the product code.
set -eu
folder=$(cd "$1" && pwd)
code=$2
config=${XDG_CONFIG_HOME:-$HOME/.config}/fenlow
if [ ! -d "$config" ]; then
  mkdir -p "$config"
  chmod 700 "$config"
fi
temp=$(mktemp "$config/.uninstall.ini.XXXXXX")
printf '[%s]\r\nDisplayName=フェンロウ\r\nInstallLocation=%s\r\n' "$code" "$folder" | iconv -f UTF-8 -t CP932 >"$temp"
chmod 644 "$temp"
mv "$temp" "$config/uninstall.ini"
echo "installation record: $config/uninstall.ini ($folder)"
