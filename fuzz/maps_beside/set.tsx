<tileset name="s" tilewidth="16" tileheight="8" tilecount="4" columns="2"><image source="tiles.png"/><tile id="1"><animation><frame tileid="2" duration="100"/></animation></tile></tileset>
