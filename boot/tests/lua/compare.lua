-- Every image in the store through the image library: one line a file, "NAME: FORMAT WxH
-- HASH" (HASH: FNV-1a, 64 bits, over the RGBA bytes from img:pixel); for a file the library
-- refuses "NAME: refused: REASON" when a reader gave its reason (as bnimg prints it), else
-- "NAME: FORMAT refused" (FORMAT none for a file no reader takes);
-- then NAME.png, NAME.bmp and NAME.xcf written with image.save and NAME.tga with
-- image.convert, for pictures of at most the pixels that convert-limit.txt says.
local limit = math.huge
local config = io.open("convert-limit.txt")
if config then
  limit = config:read("n")
  config:close()
end

local kImages = {png = true, bmp = true, tga = true, xcf = true}
local kPrime = 0x100000001b3

local function hash(img)
  local h = 0xcbf29ce484222325
  local pixel, width = img.pixel, img.width
  for y = 0, img.height - 1 do
    for x = 0, width - 1 do
      local r, g, b, a = pixel(img, x, y)
      h = ((((h ~ r) * kPrime ~ g) * kPrime ~ b) * kPrime ~ a) * kPrime
    end
  end
  return h
end

for _, name in ipairs(image.list()) do
  local extension = name:match("%.(%w+)$")
  if extension and kImages[extension:lower()] then
    local format, width, height = image.info(name)
    local named = "'" .. name .. "': "
    if not format and width:sub(1, #named) == named then
      print(name .. ": refused: " .. width:sub(#named + 1))
    elseif not format then
      print(name .. ": " .. (width:match("recognised as (%w+)") or "none") .. " refused")
    else
      local img = image.load(name)
      assert(img.width == width and img.height == height)
      print(string.format("%s: %s %dx%d %016x", name, format, width, height, hash(img)))
      if width * height <= limit then
        image.save(img, name .. ".png")
        image.save(img, name .. ".bmp", "bmp")
        image.save(img, name .. ".xcf")
        image.convert(name, name .. ".tga")
      end
    end
  end
end
print("compare: done")
