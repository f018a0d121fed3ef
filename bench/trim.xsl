<?xml version="1.0" encoding="UTF-8"?>
<!-- The job of stock-trim as an XSLT 1.0 stylesheet: copies the stock file,
     leaving out every product of the first /products/product_list whose symbol is
     not in the symbol list. The list comes as an XML document of <s> elements, one
     per symbol, whose path is given in the parameter "list"; a key over it makes
     each look-up cheap. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:param name="list"/>
  <xsl:variable name="symbols" select="document($list)"/>
  <xsl:key name="listed" match="/symbols/s" use="."/>

  <xsl:template match="@*|node()">
    <xsl:copy>
      <xsl:apply-templates select="@*|node()"/>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="/products/product_list[1]/*">
    <xsl:variable name="product" select="."/>
    <xsl:variable name="symbol" select="string(symbol[1]/text()[1])"/>
    <!-- key() looks in the document of the context node. -->
    <xsl:for-each select="$symbols">
      <xsl:if test="key('listed', $symbol)">
        <xsl:copy-of select="$product"/>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
