// Draws a sprite in shades of grey, keeping its transparency: the look of a
// button that cannot be pressed.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;

uniform sampler2D u_texture;

void main()
{
    vec4 colour = texture2D(u_texture, v_texCoord) * v_color;
    // Rec. 601 luma: green looks brightest to the eye, blue darkest.
    float grey = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(vec3(grey), colour.a);
}
