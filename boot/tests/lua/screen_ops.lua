-- Draws the operations of ops.txt with the screen module (one a line: "clear R G B",
-- "draw NAME X Y [W H [MODE]]", "show NAME [MODE]"), as tests/codec/draw/replay does on the host.
local pictures = {}
local function picture(name)
  pictures[name] = pictures[name] or image.load(name)
  return pictures[name]
end
for line in io.lines("ops.txt") do
  local words = {}
  for w in line:gmatch("%S+") do words[#words + 1] = w end
  local op = words[1]
  if op == "clear" then
    screen.clear(tonumber(words[2]), tonumber(words[3]), tonumber(words[4]))
  elseif op == "draw" then
    local img = picture(words[2])
    if words[5] then
      screen.draw(img, tonumber(words[3]), tonumber(words[4]), tonumber(words[5]), tonumber(words[6]), words[7])
    else
      screen.draw(img, tonumber(words[3]), tonumber(words[4]))
    end
  elseif op == "show" then
    if words[2] == "ball.png" then image.show(words[2], words[3]) else image.show(picture(words[2]), words[3]) end
  end
end
print(screen.size())
